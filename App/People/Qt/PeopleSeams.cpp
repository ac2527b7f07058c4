#include "App/People/Qt/PeopleSeams.h"

#include "App/Calendar/Area/AppCreatedEvents.h"
#include "App/People/Model/CommitmentRules.h"
#include "Core/Runtime/Clock.h"

namespace tessary::app {

std::function<CommitmentStatus(const std::optional<Date>&, bool, const std::optional<Date>&)>
commitmentStatusLabelSeam() {
  return [](const std::optional<Date>& due, bool done, const std::optional<Date>& resolvedAt) {
    return commitmentStatusLabel(due, done, resolvedAt, Clock::current()->wallNow(),
                                 calendar::UserCalendar::current());
  };
}

std::function<std::vector<Vault::Event>(const std::vector<std::map<std::string, std::string>>&)> appCreatedEventsSeam() {
  return [](const std::vector<std::map<std::string, std::string>>& records) {
    return calendar::userEvents(records, Clock::current()->wallNow(), calendar::UserCalendar::current());
  };
}

}  // namespace tessary::app
