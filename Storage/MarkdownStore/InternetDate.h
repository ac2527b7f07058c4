// Dates in the vault's front matter: ISO 8601 internet form in UTC with
// milliseconds, "2024-03-05T14:07:09.042Z".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"

namespace tessary::vault {

// The date rounded to the nearest millisecond. Rounding (not truncating) keeps
// a date read back from a file writing the same text again, so rewriting a
// file never makes its dates drift. Throws TessaryError::invalidInput for a
// date outside the years 0000 to 9999 (or not finite), which could not be read
// back.
std::string internetDateText(Date date);

// Reads "YYYY-MM-DDTHH:MM:SS.fffZ" (at least one fraction digit; digits past
// the millisecond are dropped). A "+HH:MM" or "-HH:MM" offset in place of "Z"
// is accepted too. Anything else, or a day that does not exist, gives nothing.
std::optional<Date> parseInternetDate(std::string_view text);

}  // namespace tessary::vault
