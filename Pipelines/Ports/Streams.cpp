#include "Pipelines/Ports/Streams.h"

namespace tessary {

std::string concatenatedPieces(const TextPieces& pieces) {
  std::string text;
  while (auto piece = pieces->next()) text += *piece;
  return text;
}

}  // namespace tessary
