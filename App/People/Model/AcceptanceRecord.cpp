#include "App/People/Model/AcceptanceRecord.h"

#include "App/Shell/Rules/SidecarError.h"
#include "Core/Text/Text.h"

namespace tessary::app {

namespace {

constexpr std::string_view kDemoPrefix = "text:demo|";

std::optional<std::set<std::string>> readCreated(const std::filesystem::path& path, const files::FaultHook& hook) {
  return readSidecarJSON<std::set<std::string>>(
      kAcceptedActionsLabel, path,
      [](const json::Value& value) {
        if (!value.is_array()) throw std::runtime_error("not an array");
        std::set<std::string> ids;
        for (const auto& id : value) ids.insert(id.get<std::string>());
        return ids;
      },
      hook);
}

}  // namespace

std::string acceptanceKey(const Vault::ActionItem& item, const std::optional<std::string>& docID) {
  if (item.nodeID) return "node:" + *item.nodeID;
  return "text:" + docID.value_or("") + "|" + text::lowercased(text::trimmingWhitespace(item.text));
}

std::set<std::string> acceptedNodeKeys(const std::set<std::string>& nodeIDs) {
  std::set<std::string> keys;
  for (const auto& id : nodeIDs) keys.insert("node:" + id);
  return keys;
}

AcceptanceRecord::AcceptanceRecord(std::filesystem::path supportDirectory, files::FaultHook hook)
    : supportDirectory_(std::move(supportDirectory)), hook_(std::move(hook)) {}

void AcceptanceRecord::load() {
  try {
    entries_ = readStringDictionarySidecar(kAcceptedActionsLabel, supportDirectory_ / sidecar::kAcceptedActions, hook_)
                   .value_or(StringDictionary{});
    createdNodes_ = readCreated(supportDirectory_ / kAcceptedActionsCreatedFile, hook_).value_or(std::set<std::string>{});
    unreadable_ = false;
    problem_.reset();
  } catch (const SidecarError&) {
    entries_.clear();
    createdNodes_.clear();
    unreadable_ = true;
    problem_ = "Your accepted action items couldn’t be read, so accepting is paused until they can. Nothing was changed.";
  }
}

bool AcceptanceRecord::retry() {
  load();
  if (unreadable_) problem_ = "Your accepted action items still couldn’t be read. Nothing was changed.";
  return !unreadable_;
}

std::optional<std::string> AcceptanceRecord::nodeFor(const std::string& key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool AcceptanceRecord::names(const std::string& nodeID) const {
  if (entries_.contains("node:" + nodeID)) return true;
  for (const auto& [key, value] : entries_)
    if (value == nodeID) return true;
  return false;
}

int AcceptanceRecord::recordsOf(const std::string& nodeID) const {
  int count = 0;
  for (const auto& [key, value] : entries_)
    if (value == nodeID) ++count;
  return count;
}

void AcceptanceRecord::write(const StringDictionary& entries, const std::set<std::string>& created) const {
  writeSidecar(kAcceptedActionsLabel, supportDirectory_ / sidecar::kAcceptedActions, encodeStringDictionary(entries),
               unreadable_, hook_);
  json::Json ids = json::Json::array();
  for (const auto& id : created) ids.push_back(id);
  writeSidecar(kAcceptedActionsLabel, supportDirectory_ / kAcceptedActionsCreatedFile, ids, unreadable_, hook_);
}

void AcceptanceRecord::set(const std::string& key, const std::string& nodeID, bool createdByThisAcceptance) {
  StringDictionary entries = entries_;
  entries[key] = nodeID;
  std::set<std::string> created = createdNodes_;
  if (createdByThisAcceptance) created.insert(nodeID);
  write(entries, created);
  entries_ = std::move(entries);
  createdNodes_ = std::move(created);
}

void AcceptanceRecord::remove(const std::string& key) {
  StringDictionary entries = entries_;
  const auto it = entries.find(key);
  if (it == entries.end()) return;
  const std::string nodeID = it->second;
  entries.erase(it);
  std::set<std::string> created = createdNodes_;
  bool stillRecorded = false;
  for (const auto& [k, v] : entries)
    if (v == nodeID) stillRecorded = true;
  if (!stillRecorded) created.erase(nodeID);
  write(entries, created);
  entries_ = std::move(entries);
  createdNodes_ = std::move(created);
}

AcceptanceRecord::Prune AcceptanceRecord::prune(const std::string& nodeID) {
  Prune result;
  if (unreadable_) {
    result.ok = false;
    return result;
  }
  StringDictionary entries = entries_;
  std::vector<std::string> removed;
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second == nodeID && !it->first.starts_with(kDemoPrefix)) {
      removed.push_back(it->first);
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  if (removed.empty()) return result;
  std::set<std::string> created = createdNodes_;
  created.erase(nodeID);
  try {
    write(entries, created);
  } catch (const SidecarError& error) {
    result.ok = false;
    result.logLine = "[commitment] could not prune the acceptance record for " + nodeID + ": " + error.errorDescription();
    return result;
  }
  entries_ = std::move(entries);
  createdNodes_ = std::move(created);
  result.unmarked = std::move(removed);
  return result;
}

}  // namespace tessary::app
