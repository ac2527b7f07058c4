// The acceptance rule of speculative decoding: the drafter's proposals are
// kept while they match the target's own greedy choices, then the target's
// choice at the first difference (or after the last proposal) follows.
#pragma once

#include <cstdint>
#include <vector>

namespace tessary::gemma4 {

struct SpeculativeWalk {
  SpeculativeWalk() = delete;

  struct Result {
    int accepted = 0;
    std::vector<std::int32_t> newTokens;
    bool operator==(const Result&) const = default;
  };

  // `targets` holds one more id than `drafts`; the tokens are cut to
  // `budget`, `accepted` is not.
  static Result walk(const std::vector<std::int32_t>& drafts, const std::vector<std::int32_t>& targets, int budget);
};

}  // namespace tessary::gemma4
