#include "App/DocumentOperations/TemplateItems.h"

#include "App/AppModel/Model/SideStores.h"

namespace tessary::docops {

std::set<std::string> builtinTemplateIDSet() {
  std::set<std::string> ids;
  for (const auto& t : templates::builtInSummaryTemplates()) ids.insert(t.id);
  return ids;
}

void saveTemplateRecords(const std::vector<templates::TemplateRecord>& records,
                         const std::filesystem::path& supportDirectory) {
  json::Json array = json::Json::array();
  for (const auto& record : records) {
    json::Json object = json::Json::object();
    if (record.id) object["id"] = *record.id;
    object["name"] = record.name;
    if (record.group) object["group"] = *record.group;
    object["prompt"] = record.prompt;
    array.push_back(std::move(object));
  }
  app::writeSidecar("templates", supportDirectory / app::sidecar::kTemplates, array, /*unreadable=*/false);
}

}  // namespace tessary::docops
