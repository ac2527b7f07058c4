#include "App/DesignSystem/Rules/ClinicalNotice.h"

#include <set>

#include "App/ContentServices/BuiltinTemplateID.h"
#include "App/ContentServices/ClinicalReading.h"
#include "Modes/Clinical/Format.h"

namespace tessary::design {

namespace {

// The one prefix of the built-in clinical templates' names.
constexpr std::string_view kClinicalTemplatePrefix = "clinical.";

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<std::string> parsedUUID(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string canonical;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isHex(text[i])) return std::nullopt;
    canonical += (text[i] >= 'A' && text[i] <= 'F') ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
  }
  return canonical;
}

bool isClinicalTemplateID(const std::string& parsedID) {
  static const std::set<std::string> ids = [] {
    std::set<std::string> set;
    for (const auto& format : ClinicalNotePrompts::all()) {
      if (auto id = parsedUUID(builtinTemplateID(std::string(kClinicalTemplatePrefix) + format.key))) set.insert(*id);
    }
    return set;
  }();
  return ids.contains(parsedID);
}

bool clinicalNoticeApplies(const Output& output) {
  if (output.templateRecipe) {
    const auto id = parsedUUID(output.templateRecipe->templateID);
    return id && isClinicalTemplateID(*id);
  }
  if (const auto* summary = output.kind.as<OutputKind::Summary>()) return clinicalNoteFormat(summary->category) != nullptr;
  return false;
}

}  // namespace tessary::design
