// The journal of people merges and removals ("person_ops_journal.json"):
// a change is recorded before the graph is touched, marked committed after,
// and cleared once its side stores and voices were carried over. The file is
// removed when the journal becomes empty.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "App/AppModel/Model/PeopleRecords.h"
#include "Core/Files/FaultHook.h"

namespace tessary::app {

inline constexpr std::string_view kPendingPeopleChangesLabel = "pending people changes";

// The journal's records; empty when there is no file. Throws SidecarError.
std::vector<PendingPersonOp> readPeopleJournal(const std::filesystem::path& supportDirectory,
                                               const files::FaultHook& hook = {});
// Writes the records, or removes the file when there are none. Throws SidecarError.
void writePeopleJournal(const std::filesystem::path& supportDirectory, const std::vector<PendingPersonOp>& ops,
                        const files::FaultHook& hook = {});
// Replaces any record with the same key and appends this one.
void recordPendingPersonOp(const std::filesystem::path& supportDirectory, const PendingPersonOp& op,
                           const files::FaultHook& hook = {});
void clearPendingPersonOp(const std::filesystem::path& supportDirectory, const std::string& key,
                          const files::FaultHook& hook = {});
// Marks it abandoned, then clears it; never throws (failures are logged or ignored).
void abandonPendingPersonOp(const std::filesystem::path& supportDirectory, const PendingPersonOp& op,
                            const files::FaultHook& hook = {});

}  // namespace tessary::app
