// What follows a person out of a merge or a removal: their private note,
// relationship summary and contact details (dropped, or moved to the
// survivor by fixed rules, then saved), and the voices enrolled under their
// names (removed or moved unless someone else still answers to the name).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "App/AppModel/Model/PeopleRecords.h"
#include "App/AppModel/Model/SideStores.h"
#include "App/People/Model/PeopleWrite.h"
#include "Core/Files/FaultHook.h"

namespace tessary {
class VoiceprintStore;
}

namespace tessary::app {

// Normalised name -> the person nodes that answer to it; none when the graph could not be read.
using SurfaceOwners = std::optional<std::map<std::string, std::set<std::string>>>;

// The people side stores and the per-person brief problems, as the app model holds them.
struct PeopleStores {
  PersonStores stores;
  std::map<std::string, std::string> summaryProblem;
};

void dropPersonSideStores(PeopleStores& people, const PendingPersonOp& op);
void mergePersonSideStores(PeopleStores& people, const PendingPersonOp& op);

// Saves one store; throws SidecarError (refused while unreadable).
void savePersonNotes(const std::filesystem::path& supportDirectory, const PeopleStores& people,
                     const files::FaultHook& hook = {});
void savePersonSummaries(const std::filesystem::path& supportDirectory, const PeopleStores& people,
                         const files::FaultHook& hook = {});
void savePersonBios(const std::filesystem::path& supportDirectory, const PeopleStores& people,
                    const files::FaultHook& hook = {});

// The in-memory step, the three saves and the voices; the first failure ends
// it (the in-memory change stays) and is the refusal sentence.
PeopleWrite applyPersonOpToSideStores(PeopleStores& people, const PendingPersonOp& op, const SurfaceOwners& owners,
                                      const std::filesystem::path& supportDirectory,
                                      VoiceprintStore& voices, const files::FaultHook& hook = {});

}  // namespace tessary::app
