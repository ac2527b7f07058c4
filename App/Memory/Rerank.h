// The language-model check of which retrieved excerpts bear on a question.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "App/Memory/RetrievedChunk.h"

namespace tessary::inference {
class LanguageEngine;
}

namespace tessary::memory {

struct RerankOutcome {
  enum class Kind { ranked, none, failed };
  Kind kind = Kind::none;
  std::vector<RetrievedChunk> ranked;  // only for `ranked`, never empty then

  std::string name() const { return kind == Kind::ranked ? "ranked" : kind == Kind::none ? "none" : "failed"; }
};

// Numbers (ASCII digits, in reply order, in range, each once, up to `keep`)
// win over the word NONE; anything else is a failure.
RerankOutcome parseRerankReply(std::string_view reply, const std::vector<RetrievedChunk>& candidates, std::size_t keep);

// Never throws; an empty pool is `none` without asking the model.
RerankOutcome rerank(inference::LanguageEngine& engine, const std::string& question,
                     const std::vector<RetrievedChunk>& candidates, std::size_t keep);

}  // namespace tessary::memory
