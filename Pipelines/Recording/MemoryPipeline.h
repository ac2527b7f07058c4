// Forwards memory extraction and questions to a memory service.
#pragma once

#include <memory>
#include <string>

#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Scope.h"
#include "Pipelines/Ports/MemoryService.h"

namespace tessary {

class MemoryPipeline {
 public:
  explicit MemoryPipeline(std::shared_ptr<MemoryService> memory) : memory_(std::move(memory)) {}

  void extract(const DocumentID& documentID) const { memory_->extract(documentID); }

  // Returns at once; reads only the unchanging service, so it needs no turn.
  TextPieces chat(const std::string& question, const Scope& scope) const {
    return memory_->chat(question, scope);
  }

 private:
  std::shared_ptr<MemoryService> memory_;
};

}  // namespace tessary
