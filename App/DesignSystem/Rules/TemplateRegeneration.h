// Which instructions a summary is made again with: the template recorded
// with it, the library's template of the same name for a summary without a
// record, or neither (one sentence tells the user to pick one). Beside it the
// small operations the template menus share. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "Core/Domain/Output.h"

namespace tessary::design::TemplateRegeneration {

using Template = Vault::SummaryTemplate;

struct UseRecipe {
  Template template_;
};
struct UseLibrary {
  Template template_;
};
struct Refuse {
  std::string sentence;
};
using Decision = std::variant<UseRecipe, UseLibrary, Refuse>;

bool operator==(const Decision& a, const Decision& b);

const std::vector<std::string>& knownGroups();

Decision decide(const std::string& category, const std::optional<TemplateRecipe>& recipe,
                const std::vector<Template>& templates);
Decision decideFromLibrary(const std::string& category, const std::vector<Template>& templates);
std::optional<Template> matchingTemplate(const std::string& name, const std::optional<std::string>& templateID,
                                         const std::vector<Template>& templates);
std::vector<std::string> groupOrder(const std::vector<Template>& templates);
std::vector<std::pair<std::string, std::vector<Template>>> groupedTemplates(const std::vector<Template>& templates);
std::string menuLabel(const Template& item, const std::vector<Template>& templates);

}  // namespace tessary::design::TemplateRegeneration
