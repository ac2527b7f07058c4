// A conversation written as Gemma turns: "<bos>", an optional system turn,
// then user and model turns, ending with an open model turn.
#pragma once

#include <string>
#include <vector>

namespace tessary::gemma4 {

struct GemmaTurn {
  std::string role;  // "user" or "model"
  std::string content;
};

std::string renderGemmaTurns(const std::string& instructions, const std::vector<GemmaTurn>& turns);

}  // namespace tessary::gemma4
