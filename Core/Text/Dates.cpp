#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <memory>

#include "Core/Text/Text.h"
#include "Core/Text/Utf8Icu.h"

namespace tessary::text {

std::string localizedDate(double unixSeconds, DateStyle style) {
  const auto icuStyle = style == DateStyle::full ? icu::DateFormat::kFull : icu::DateFormat::kMedium;
  const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icuStyle, icu::Locale::getDefault()));
  if (!format) return {};
  icu::UnicodeString text;
  format->format(static_cast<UDate>(unixSeconds * 1000.0), text);
  return detail::toUtf8(text);
}

}  // namespace tessary::text
