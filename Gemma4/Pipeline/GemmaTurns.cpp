#include "Gemma4/Pipeline/GemmaTurns.h"

namespace tessary::gemma4 {

std::string renderGemmaTurns(const std::string& instructions, const std::vector<GemmaTurn>& turns) {
  std::string text = "<bos><start_of_turn>system\n" + instructions + "<end_of_turn>\n";
  for (const auto& turn : turns) text += "<start_of_turn>" + turn.role + "\n" + turn.content + "<end_of_turn>\n";
  return text + "<start_of_turn>model\n";
}

}  // namespace tessary::gemma4
