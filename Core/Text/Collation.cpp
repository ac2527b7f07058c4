#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cstring>
#include <memory>

#include "Core/Text/Text.h"
#include "Core/Text/Utf8Icu.h"

namespace tessary::text {
namespace {

// ICU maps the C/POSIX locale to en_US_POSIX, whose collation is plain ASCII
// order; a user without a real locale gets the root (CLDR) order instead.
icu::Locale userCollationLocale() {
  const icu::Locale& locale = icu::Locale::getDefault();
  if (std::strcmp(locale.getVariant(), "POSIX") == 0) return icu::Locale::getRoot();
  return locale;
}

std::unique_ptr<icu::Collator> makeCollator(icu::Collator::ECollationStrength strength) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(userCollationLocale(), status));
  if (U_FAILURE(status) || !collator) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
  }
  collator->setStrength(strength);
  collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
  return collator;
}

// Collators are configured once and afterwards only used through their const
// compare functions, which ICU allows from several threads at once.
std::weak_ordering compareWith(const icu::Collator* collator, std::string_view a, std::string_view b) {
  if (!collator) return a <=> b;
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = collator->compareUTF8(detail::piece(a), detail::piece(b), status);
  if (U_FAILURE(status)) return a <=> b;
  if (result == UCOL_LESS) return std::weak_ordering::less;
  if (result == UCOL_GREATER) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

}  // namespace

std::weak_ordering localizedCompare(std::string_view a, std::string_view b) {
  static const std::unique_ptr<icu::Collator> collator = makeCollator(icu::Collator::TERTIARY);
  return compareWith(collator.get(), a, b);
}

std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
  static const std::unique_ptr<icu::Collator> collator = makeCollator(icu::Collator::SECONDARY);
  return compareWith(collator.get(), a, b);
}

}  // namespace tessary::text
