// Memory extraction and questions over the library.
#pragma once

#include <string>

#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Scope.h"
#include "Pipelines/Ports/Streams.h"

namespace tessary {

class MemoryService {
 public:
  virtual ~MemoryService() = default;

  // Mines one document for people, commitments and facts. Blocks; may throw.
  virtual void extract(const DocumentID& documentID) = 0;

  // Returns at once: the answer to `question` over the part of the library that
  // `scope` selects, as pieces; the sequence carries any failure.
  virtual TextPieces chat(const std::string& question, const Scope& scope) = 0;
};

}  // namespace tessary
