// The identity key of a commitment: equal for two commitments exactly when
// they promise the same thing, between the same people, for the same day.
// Creating a commitment reuses an open one with the same key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"
#include "Storage/Graph/DayCalendar.h"
#include "Storage/Graph/GraphRecords.h"
#include "Storage/Graph/NameFolding.h"

namespace tessary::CommitmentIdentity {

// Joins the four parts of a key; a control character no typed text holds.
inline constexpr char kPartSeparator = '\x01';

// The normal form of names (the same as PersonIdentity::normalize).
std::string normalize(std::string_view text, std::string_view localeID = currentLocaleID());

// "YYYY-MM-DD" of the day `date` falls on in `calendar` (its time zone);
// "-" when there is no date or the calendar cannot place it.
std::string dayKey(const std::optional<Date>& date, const DayCalendar& calendar);

// The normal forms of text, owedBy and owedTo (absent ones empty) and the day
// key of `due`, joined by kPartSeparator. Whether it is done plays no part.
std::string key(std::string_view text, const std::optional<std::string>& owedBy,
                const std::optional<std::string>& owedTo, const std::optional<Date>& due,
                const DayCalendar& calendar, std::string_view localeID = currentLocaleID());
std::string key(const Commitment& commitment, const DayCalendar& calendar,
                std::string_view localeID = currentLocaleID());

}  // namespace tessary::CommitmentIdentity
