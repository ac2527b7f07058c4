#include "Core/Domain/Template.h"

#include "Core/Domain/Overloaded.h"
#include "Core/Json/Encoder.h"

namespace tessary {

json::Json TemplateKind::toJson() const {
  return std::visit(
      Overloaded{
          [](const VoiceMode&) { return json::singleCase("voiceMode"); },
          [](const Summary& c) {
            return json::singleCase("summary", json::ObjectEncoder().put("category", c.category).finish());
          },
          [](const CreateAction& c) {
            return json::singleCase("createAction", json::ObjectEncoder().put("type", c.type).finish());
          },
      },
      value_);
}

TemplateKind TemplateKind::fromJson(const json::Decoder& d) {
  const auto [index, payload] = d.singleCase({"voiceMode", "summary", "createAction"});
  switch (index) {
    case 0:
      return voiceMode();
    case 1:
      return summary(payload.get<std::string>("category"));
    default:
      return createAction(payload.get<std::string>("type"));
  }
}

json::Json Template::toJson() const {
  return json::ObjectEncoder()
      .put("id", id)
      .put("name", name)
      .put("kind", kind)
      .put("triggerApps", triggerApps)
      .put("prompt", prompt)
      .put("output", output)
      .putIfPresent("hotkey", hotkey)
      .finish();
}

Template Template::fromJson(const json::Decoder& d) {
  return Template{
      .id = d.get<std::string>("id"),
      .name = d.get<std::string>("name"),
      .kind = d.get<TemplateKind>("kind"),
      .triggerApps = d.get<std::vector<std::string>>("triggerApps"),
      .prompt = d.get<std::string>("prompt"),
      .output = d.get<OutputBehavior>("output"),
      .hotkey = d.getOptional<std::string>("hotkey"),
  };
}

}  // namespace tessary
