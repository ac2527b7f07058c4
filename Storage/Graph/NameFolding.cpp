#include "Storage/Graph/NameFolding.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <cstring>

#include "Core/Text/Text.h"

namespace tessary {
namespace {

bool usesTurkicCaseRules(std::string_view localeID) {
  const icu::Locale locale(std::string(localeID).c_str());
  const char* language = locale.getLanguage();
  return std::strcmp(language, "tr") == 0 || std::strcmp(language, "az") == 0;
}

// Case folding with the Turkic mappings of dotted and dotless i.
std::string turkicCaseFolded(std::string_view s) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8Fold(U_FOLD_CASE_EXCLUDE_SPECIAL_I,
                         icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr, status);
  return U_SUCCESS(status) ? out : std::string(s);
}

}  // namespace

std::string currentLocaleID() {
  return icu::Locale::getDefault().getName();
}

std::string foldedForComparison(std::string_view s, std::string_view localeID) {
  // Only the two i's differ between the Turkic and the default folding; once
  // they are mapped, the default folding leaves them alone.
  if (usesTurkicCaseRules(localeID)) return text::folded(turkicCaseFolded(s));
  return text::folded(s);
}

}  // namespace tessary
