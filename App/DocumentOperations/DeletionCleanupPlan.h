// The deletion journal "pending_deletion_cleanup.json": document id -> ids of
// the graph nodes still to delete for that recording. Written before a
// recording's rows are deleted and kept until its cleanup left nothing
// behind. Every read-modify-write of it is one locked step.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Core/Files/FaultHook.h"

namespace tessary::docops {

using CleanupPlan = std::map<std::string, std::vector<std::string>>;

std::filesystem::path deletionCleanupPlanURL();

// Lenient: a missing, unreadable or undecodable file is an empty plan.
CleanupPlan readDeletionCleanupPlan();
// Writes the whole plan (compact, atomically); throws the encoding or file error.
void writeDeletionCleanupPlan(const CleanupPlan& plan);
// Reads the plan, lets `change` edit it, and writes it when `change` answers
// true, all under the plan's lock. An unreadable file is moved aside (logged)
// before it is replaced. Throws the write's error.
void updateDeletionCleanupPlan(const std::function<bool(CleanupPlan&)>& change);
// The entries by ascending document id; ids that cannot name a file are
// skipped (logged), since cleanup turns them into file names and keys.
std::vector<std::pair<std::string, std::vector<std::string>>> pendingDeletionCleanupEntries();
// Deletes the file; every error is ignored.
void removeDeletionCleanupJournal();

// Tests make a write step fail with this ("write").
void setDeletionCleanupPlanFaultHook(files::FaultHook hook);

}  // namespace tessary::docops
