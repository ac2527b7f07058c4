// Which action items were accepted onto the commitments board and which
// commitment node each became ("accepted_actions.json", key -> node id), and
// which of those nodes an acceptance created itself
// ("accepted_actions_created.json"), so that taking an item off deletes only
// a commitment it made.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/SideStores.h"
#include "App/AppModel/Model/Vault.h"
#include "Core/Files/FaultHook.h"

namespace tessary::app {

inline constexpr std::string_view kAcceptedActionsLabel = "accepted action items";
inline constexpr std::string_view kAcceptedActionsCreatedFile = "accepted_actions_created.json";

// "node:<id>" for an item with a node, else "text:<doc id>|<text trimmed of
// spaces and tabs, lower-cased>".
std::string acceptanceKey(const Vault::ActionItem& item, const std::optional<std::string>& docID);
std::set<std::string> acceptedNodeKeys(const std::set<std::string>& nodeIDs);

class AcceptanceRecord {
 public:
  explicit AcceptanceRecord(std::filesystem::path supportDirectory, files::FaultHook hook = {});

  // Reads both files; an unreadable record is empty, refuses every write and
  // sets the problem sentence.
  void load();
  // Reads again; true when the record is readable now.
  bool retry();

  const StringDictionary& entries() const { return entries_; }
  bool unreadable() const { return unreadable_; }
  const std::optional<std::string>& problem() const { return problem_; }

  std::optional<std::string> nodeFor(const std::string& key) const;
  // The key names the node as "node:<id>", or an entry records it.
  bool names(const std::string& nodeID) const;
  bool created(const std::string& nodeID) const { return createdNodes_.contains(nodeID); }
  // How many entries record this node.
  int recordsOf(const std::string& nodeID) const;

  // Sets or removes one entry and writes the record; on a failed write the
  // entry is put back and SidecarError is thrown.
  void set(const std::string& key, const std::string& nodeID, bool createdByThisAcceptance);
  void remove(const std::string& key);

  struct Prune {
    bool ok = true;                    // nothing to prune, or pruned and written
    std::vector<std::string> unmarked;  // keys to show as not accepted
    std::optional<std::string> logLine;
  };
  // Removes the entries that record a deleted node (demonstration keys
  // stay). A failed write puts them back, so memory and file agree, and
  // unmarks nothing.
  Prune prune(const std::string& nodeID);

 private:
  void write(const StringDictionary& entries, const std::set<std::string>& created) const;

  std::filesystem::path supportDirectory_;
  files::FaultHook hook_;
  StringDictionary entries_;
  std::set<std::string> createdNodes_;
  bool unreadable_ = false;
  std::optional<std::string> problem_;
};

}  // namespace tessary::app
