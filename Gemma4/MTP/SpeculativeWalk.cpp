#include "Gemma4/MTP/SpeculativeWalk.h"

#include <algorithm>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

SpeculativeWalk::Result SpeculativeWalk::walk(const std::vector<std::int32_t>& drafts,
                                              const std::vector<std::int32_t>& targets, int budget) {
  if (budget < 0 || targets.size() != drafts.size() + 1)
    throw TessaryError::invalidInput("a walk needs one target more than drafts and a budget of at least 0");
  Result result;
  while (static_cast<std::size_t>(result.accepted) < drafts.size() &&
         drafts[static_cast<std::size_t>(result.accepted)] == targets[static_cast<std::size_t>(result.accepted)])
    ++result.accepted;
  result.newTokens.assign(drafts.begin(), drafts.begin() + result.accepted);
  result.newTokens.push_back(targets[static_cast<std::size_t>(result.accepted)]);
  if (result.newTokens.size() > static_cast<std::size_t>(budget)) result.newTokens.resize(static_cast<std::size_t>(budget));
  return result;
}

}  // namespace tessary::gemma4
