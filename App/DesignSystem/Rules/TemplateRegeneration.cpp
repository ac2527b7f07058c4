#include "App/DesignSystem/Rules/TemplateRegeneration.h"

#include <algorithm>
#include <set>

#include "App/DesignSystem/Rules/ClinicalNotice.h"
#include "Core/Text/Text.h"

namespace tessary::design::TemplateRegeneration {

namespace {

std::string nameKey(const std::string& name) { return text::lowercased(text::trimmingWhitespaceAndNewlines(name)); }

bool isClinical(const Template& t) {
  const auto id = parsedUUID(t.id);
  return id && isClinicalTemplateID(*id);
}

bool sameTemplate(const Template& a, const Template& b) { return a.fields() == b.fields(); }

Decision refuse(std::string sentence) { return Refuse{std::move(sentence)}; }

}  // namespace

bool operator==(const Decision& a, const Decision& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<UseRecipe>(&a)) return sameTemplate(x->template_, std::get<UseRecipe>(b).template_);
  if (const auto* x = std::get_if<UseLibrary>(&a)) return sameTemplate(x->template_, std::get<UseLibrary>(b).template_);
  return std::get<Refuse>(a).sentence == std::get<Refuse>(b).sentence;
}

const std::vector<std::string>& knownGroups() {
  static const std::vector<std::string> groups = {"Business", "Professional", "Academic", "Productivity",
                                                  "General",  "Content",      "Personal", "Custom"};
  return groups;
}

Decision decide(const std::string& category, const std::optional<TemplateRecipe>& recipe,
                const std::vector<Template>& templates) {
  if (!recipe) return decideFromLibrary(category, templates);
  if (recipe->version > 1) {
    return refuse("This summary was made by a newer version of Tessary, so it can’t be reproduced here — use "
                  "“Summarize as” to pick a template.");
  }
  if (recipe->version < 1) {
    return refuse("This summary records its instruction in an older format that can’t be replayed exactly — use "
                  "“Summarize as” to pick a template.");
  }
  const auto id = parsedUUID(recipe->templateID);
  if (!id) {
    return refuse("This summary’s record of which template made it isn’t readable, so it can’t be reproduced "
                  "exactly — use “Summarize as” to pick a template.");
  }
  if (text::trimmingWhitespaceAndNewlines(recipe->name).empty() ||
      text::trimmingWhitespaceAndNewlines(recipe->prompt).empty()) {
    return refuse("This summary’s recorded instruction is incomplete, so it can’t be reproduced exactly — use "
                  "“Summarize as” to pick a template.");
  }
  if (nameKey(recipe->name) != nameKey(category)) {
    return refuse("This summary’s records disagree about which template made it, so it can’t be reproduced "
                  "exactly — use “Summarize as” to pick a template.");
  }
  Template rebuilt;
  rebuilt.id = *id;
  rebuilt.name = recipe->name;
  rebuilt.group = recipe->group;
  rebuilt.prompt = recipe->prompt;
  rebuilt.builtin = false;
  return UseRecipe{std::move(rebuilt)};
}

Decision decideFromLibrary(const std::string& category, const std::vector<Template>& templates) {
  const std::string key = nameKey(category);
  if (key.empty()) return refuse("Use “Summarize as” to choose a template for this recording.");
  std::vector<const Template*> candidates;
  for (const Template& t : templates) {
    if (nameKey(t.name) == key && !isClinical(t)) candidates.push_back(&t);
  }
  if (candidates.size() == 1) return UseLibrary{*candidates.front()};
  if (candidates.empty()) {
    return refuse("The “" + category + "” template isn’t here any more, and this summary " +
                  "predates recording which instruction made it — use “Summarize as” " + "to pick one.");
  }
  return refuse("More than one template is called “" + category + "”, so there is no way " +
                "to tell which one made this — use “Summarize as” to pick the one " + "you want.");
}

std::optional<Template> matchingTemplate(const std::string& name, const std::optional<std::string>& templateID,
                                         const std::vector<Template>& templates) {
  const std::string key = nameKey(name);
  if (key.empty()) return std::nullopt;
  std::vector<const Template*> matches;
  for (const Template& t : templates) {
    if (nameKey(t.name) == key) matches.push_back(&t);
  }
  if (const auto id = templateID ? parsedUUID(*templateID) : std::nullopt) {
    for (const Template* t : matches) {
      if (parsedUUID(t->id) == id) return *t;
    }
    const bool listed = std::any_of(templates.begin(), templates.end(),
                                    [&](const Template& t) { return parsedUUID(t.id) == id; });
    if (isClinicalTemplateID(*id) && !listed) return std::nullopt;
  }
  std::vector<const Template*> kept;
  for (const Template* t : matches) {
    if (!isClinical(*t)) kept.push_back(t);
  }
  if (kept.size() == 1) return *kept.front();
  if (kept.empty() && matches.size() == 1) return *matches.front();
  return std::nullopt;
}

std::vector<std::string> groupOrder(const std::vector<Template>& templates) {
  std::set<std::string> present;
  for (const Template& t : templates) present.insert(t.group);
  std::vector<std::string> order;
  for (const std::string& known : knownGroups()) {
    if (present.erase(known) > 0) order.push_back(known);
  }
  std::vector<std::string> others(present.begin(), present.end());
  std::stable_sort(others.begin(), others.end(), [](const std::string& a, const std::string& b) {
    return text::normalizedNFC(a) < text::normalizedNFC(b);
  });
  order.insert(order.end(), others.begin(), others.end());
  return order;
}

std::vector<std::pair<std::string, std::vector<Template>>> groupedTemplates(const std::vector<Template>& templates) {
  std::vector<std::pair<std::string, std::vector<Template>>> groups;
  for (const std::string& group : groupOrder(templates)) {
    std::vector<Template> members;
    for (const Template& t : templates) {
      if (t.group == group) members.push_back(t);
    }
    groups.emplace_back(group, std::move(members));
  }
  return groups;
}

std::string menuLabel(const Template& item, const std::vector<Template>& templates) {
  if (item.builtin) return item.name;
  const std::string key = nameKey(item.name);
  for (const Template& other : templates) {
    if (other.id != item.id && other.builtin && nameKey(other.name) == key) return item.name + " (custom)";
  }
  return item.name;
}

}  // namespace tessary::design::TemplateRegeneration
