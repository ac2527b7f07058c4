// The one list of calendar events the screens read: app-created events of
// today and later (in stored order), then the provider's, with the user's
// renamed titles and notes applied to the provider's events.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "Core/Base/Date.h"

namespace tessary::app {

struct EventList {
  std::vector<Vault::Event> events;
  std::map<std::string, std::string> keySeeds;  // provider row id -> storage key
};

// `originalProviderTitle` gains the provider's title of every provider event.
EventList buildEventList(const std::vector<Vault::Event>& appCreated, const std::vector<Vault::Event>& provider,
                         const std::map<std::string, std::string>& titleOverrides,
                         const std::map<std::string, std::string>& eventNotes, Date startOfToday,
                         std::map<std::string, std::string>& originalProviderTitle);

}  // namespace tessary::app
