#include "Inference/Engine/LanguageEngine.h"

namespace tessary::inference {

std::string collectText(const TextPieces& pieces) {
  std::string text;
  pieces->forEach([&](std::string piece) { text += piece; });
  return text;
}

}  // namespace tessary::inference
