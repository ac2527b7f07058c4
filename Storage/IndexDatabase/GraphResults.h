// What the knowledge graph's compound operations on the index database return.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Domain/Identifiers.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::indexdb {

// `createCommitment`: the commitment now in the graph; when an open
// commitment with the same identity key was reused, that node, unchanged.
struct CommitmentCreation {
  Node node;
  bool reusedExisting = false;

  bool operator==(const CommitmentCreation&) const = default;
};

// `mergeCommitments`: the commitments actually folded in and deleted, in the
// order given, and the citations moved onto the survivor (duplicates dropped
// are not counted).
struct CommitmentMerge {
  NodeID survivor;
  std::vector<NodeID> absorbed;
  std::int64_t provenanceMoved = 0;

  bool operator==(const CommitmentMerge&) const = default;
};

// One consistent read of the graph for the people area.
struct PeopleRead {
  struct DocumentInfo {
    DocumentID id;
    std::string title;
    std::string kind;  // the document kind's raw value
    Date createdAt;

    bool operator==(const DocumentInfo&) const = default;
  };

  std::vector<Node> nodes;                             // by id
  std::vector<Edge> edges;                             // by id
  std::vector<Provenance> provenance;                  // by id; every entry cites a node
  std::map<std::string, std::string> segmentDocument;  // segment id -> document id
  std::map<std::string, std::int64_t> segmentIndex;    // segment id -> idx (none when NULL)
  std::map<std::string, DocumentInfo> documents;       // document id (from its JSON) -> info

  bool operator==(const PeopleRead&) const = default;
};

// `createPerson`: the person as now stored; `reusedExisting` when the new
// entry was folded into a known person.
struct PersonCreation {
  Node node;
  bool reusedExisting = false;

  bool operator==(const PersonCreation&) const = default;
};

// `mergePeople`: the people merged in and deleted, in the order given, and
// what moved onto the survivor.
struct PersonMerge {
  NodeID survivor;
  std::vector<NodeID> absorbed;
  std::int64_t provenanceMoved = 0;
  std::int64_t edgesRepointed = 0;
  std::int64_t referencesRewritten = 0;

  bool operator==(const PersonMerge&) const = default;
};

}  // namespace tessary::indexdb
