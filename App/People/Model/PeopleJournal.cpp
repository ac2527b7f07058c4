#include "App/People/Model/PeopleJournal.h"

#include <algorithm>

#include "App/AppModel/Model/SideStores.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Log/Log.h"

namespace tessary::app {

std::vector<PendingPersonOp> readPeopleJournal(const std::filesystem::path& dir, const files::FaultHook& hook) {
  return readPendingPersonOps(personOpsJournalURL(dir), hook).value_or(std::vector<PendingPersonOp>{});
}

void writePeopleJournal(const std::filesystem::path& dir, const std::vector<PendingPersonOp>& ops,
                        const files::FaultHook& hook) {
  const auto path = personOpsJournalURL(dir);
  if (ops.empty()) {
    try {
      files::runFaultHook(hook, "remove", path);
      std::filesystem::remove(path);
    } catch (const std::exception& error) {
      throw SidecarError::unwritable(std::string(kPendingPeopleChangesLabel), error.what());
    }
    return;
  }
  json::Json array = json::Json::array();
  for (const auto& op : ops) array.push_back(op.toJson());
  writeSidecar(kPendingPeopleChangesLabel, path, array, false, hook);
}

void recordPendingPersonOp(const std::filesystem::path& dir, const PendingPersonOp& op, const files::FaultHook& hook) {
  auto ops = readPeopleJournal(dir, hook);
  std::erase_if(ops, [&](const PendingPersonOp& o) { return o.key() == op.key(); });
  ops.push_back(op);
  writePeopleJournal(dir, ops, hook);
}

void clearPendingPersonOp(const std::filesystem::path& dir, const std::string& key, const files::FaultHook& hook) {
  auto ops = readPeopleJournal(dir, hook);
  std::erase_if(ops, [&](const PendingPersonOp& o) { return o.key() == key; });
  writePeopleJournal(dir, ops, hook);
}

void abandonPendingPersonOp(const std::filesystem::path& dir, const PendingPersonOp& op, const files::FaultHook& hook) {
  PendingPersonOp abandoned = op;
  abandoned.phase = PendingPersonOp::Phase::abandoned;
  try {
    recordPendingPersonOp(dir, abandoned, hook);
  } catch (const std::exception& error) {
    log::line("[abandon] " + op.key() + " not marked abandoned: " + error.what());
  }
  try {
    clearPendingPersonOp(dir, op.key(), hook);
  } catch (...) {
  }
}

}  // namespace tessary::app
