// Which graph person a name from a meeting denotes, over a snapshot of the
// graph's nodes; names that denote nobody become new person nodes. The people
// it creates or changes wait in `pending` until the extraction writes them.
// A plain value: copies are independent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Base/Date.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::memory {

class PersonResolver {
 public:
  // Person nodes of any status take part; other kinds are ignored.
  PersonResolver(const std::vector<Node>& nodes, Date now);

  // The person the name denotes: an exact surface first, else the one person
  // it could be. Blank and group names denote nobody.
  std::optional<NodeID> find(const std::string& name) const;
  // The label of the person the name denotes, else the trimmed name; "" for blank.
  std::string displayName(const std::optional<std::string>& name) const;
  // The person found (who may learn the name as an alias, or a missing role),
  // else a new person.
  NodeID resolveOrCreate(const std::string& name, const std::optional<std::string>& role);
  // Each single name of a possibly-group name, resolved or created; one entry per person.
  std::vector<std::pair<NodeID, std::string>> resolveAll(const std::string& name,
                                                         const std::optional<std::string>& role);
  // The label, the added name, then the aliases; the added name alone for an unknown id.
  std::vector<std::string> surfaces(const NodeID& id, const std::string& adding) const;
  void learn(const std::string& name, const std::optional<std::string>& role, const NodeID& id);

  // Created or changed people, latest state, by id.
  const std::map<std::string, Node>& pending() const { return pending_; }
  const std::map<std::string, Node>& nodes() const { return nodes_; }

 private:
  void store(const Node& node);

  std::map<std::string, Node> nodes_;
  std::map<std::string, Node> pending_;
  std::map<std::string, NodeID> exact_;
  Date now_;
};

}  // namespace tessary::memory
