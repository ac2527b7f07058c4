// Folding names for comparison under a locale: letter case and diacritics
// removed, with the locale's own case rules (Turkish and Azerbaijani fold "I"
// to dotless "ı"). Locales are ICU ids ("en_US", "tr_TR").
#pragma once

#include <string>
#include <string_view>

namespace tessary {

// The ICU id of the user's locale, from the process environment at the time of the call.
std::string currentLocaleID();

// Case-insensitive and diacritic-insensitive form of `s` under `localeID`;
// nothing else (spaces, punctuation) changes.
std::string foldedForComparison(std::string_view s, std::string_view localeID);

}  // namespace tessary
