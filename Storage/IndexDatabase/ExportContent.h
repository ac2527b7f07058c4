// Everything the full-data export takes from the index, read in one
// consistent read. Map keys are the rows' own document_id / thread_id column
// texts ("" for NULL), not ids from the decoded JSON.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Core/Domain/ChatRecords.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Output.h"
#include "Core/Domain/Segment.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::indexdb {

struct ExportContent {
  std::vector<Document> documents;                          // newest created_at first, then by id
  std::map<std::string, std::vector<Segment>> segments;     // per document, in idx order
  std::map<std::string, std::vector<Output>> outputs;       // per document, in created_at order
  std::vector<ChatThreadRecord> threads;                    // oldest first
  std::map<std::string, std::vector<ChatRecord>> messages;  // per thread, oldest first
  std::vector<Node> nodes;                                  // by id
  std::vector<Edge> edges;                                  // by id
  std::vector<Provenance> provenance;                       // by id

  bool operator==(const ExportContent&) const = default;
};

}  // namespace tessary::indexdb
