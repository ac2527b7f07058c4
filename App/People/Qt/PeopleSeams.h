// Ready-made fillings of the app model's seams that need no state of the
// people or calendar areas: the board's status label and the rows of the
// app-created events, both in the user's calendar and on the current clock.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/AppModel/Model/CommitmentMapping.h"
#include "App/AppModel/Model/Vault.h"

namespace tessary::app {

std::function<CommitmentStatus(const std::optional<Date>& due, bool done, const std::optional<Date>& resolvedAt)>
commitmentStatusLabelSeam();

std::function<std::vector<Vault::Event>(const std::vector<std::map<std::string, std::string>>&)> appCreatedEventsSeam();

}  // namespace tessary::app
