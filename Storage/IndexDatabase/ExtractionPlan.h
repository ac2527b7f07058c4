// The graph changes of one extraction from a transcript, applied by the index
// database in one write transaction while that transcript is current: the
// deletions first (nodeIDsToDelete, provenanceRefIDsToDelete,
// provenanceRowIDsToDelete), then the upserts and insertions, each list in
// its own order, so later lists see the effect of earlier ones.
#pragma once

#include <string>
#include <vector>

#include "Core/Domain/Identifiers.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary {

struct ExtractionPlan {
  // Inserted, or replacing the stored JSON and type of the node with that id.
  std::vector<Node> nodesToUpsert{};
  // Inserted, or replacing the stored JSON of the edge with that id.
  std::vector<Edge> edgesToUpsert{};
  // Skipped when a row with the same refID and segment already exists.
  std::vector<Provenance> provenanceToInsert{};
  // Each node goes with every edge it starts or ends; its provenance stays
  // unless its id is also in provenanceRefIDsToDelete.
  std::vector<NodeID> nodeIDsToDelete{};
  // Removes every provenance row citing that node or edge id.
  std::vector<std::string> provenanceRefIDsToDelete{};
  // Removes the provenance row with that id.
  std::vector<std::string> provenanceRowIDsToDelete{};

  bool isEmpty() const {
    return nodesToUpsert.empty() && edgesToUpsert.empty() && provenanceToInsert.empty() &&
           nodeIDsToDelete.empty() && provenanceRefIDsToDelete.empty() && provenanceRowIDsToDelete.empty();
  }

  bool operator==(const ExtractionPlan&) const = default;
};

}  // namespace tessary
