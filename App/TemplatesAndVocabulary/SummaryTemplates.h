// The summary templates outside the application model: the built-in list,
// the user's records of "templates.json" and their validation into templates
// that are listed after the built-ins.
#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/AppModel/Model/Vault.h"

namespace tessary::templates {

// The 22 built-in templates in their fixed order, made once per process.
const std::vector<Vault::SummaryTemplate>& builtInSummaryTemplates();

// One own template as "templates.json" stores it.
struct TemplateRecord {
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> group;
  std::string prompt;
  bool operator==(const TemplateRecord&) const = default;
};

// The records of the file; none when it does not exist. Throws
// `SidecarError::unreadable` when it cannot be read, is empty or is not a
// list of records.
std::optional<std::vector<TemplateRecord>> readTemplateRecords(std::string_view label,
                                                               const std::filesystem::path& path);

// Why a readable "templates.json" is still unusable.
class TemplateStoreError : public std::exception {
 public:
  enum class Case { malformedID, duplicateID, collidesWithBuiltin, ambiguousName, blankPrompt, blankName };
  TemplateStoreError(Case which, std::string name);
  Case which() const { return which_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  Case which_;
  std::string description_;
};

struct MergedTemplates {
  std::vector<Vault::SummaryTemplate> templates;  // file order
  bool needsRewrite = false;                     // a record had no identifier
};

// Validates the records against the built-ins; throws `TemplateStoreError`
// at the first bad record.
MergedTemplates mergeSummaryTemplates(const std::vector<TemplateRecord>& custom,
                                      const std::vector<Vault::SummaryTemplate>& builtIns);

// The UUID text in its canonical upper-case form; none when it is not one.
std::optional<std::string> canonicalTemplateID(std::string_view text);

// Trimmed of white space and line breaks and lower-cased, for comparing names.
std::string foldedTemplateName(std::string_view name);

}  // namespace tessary::templates
