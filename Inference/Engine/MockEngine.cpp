#include "Inference/Engine/MockEngine.h"

#include "Core/Base/TessaryError.h"

namespace tessary::inference {

TextPieces MockEngine::generate(const Prompt&, const GenOptions&) {
  auto pieces = Channel<std::string>::make();
  pieces->send(cannedLine_);
  pieces->finish();
  return pieces;
}

void MockEngine::generateStructured(const Prompt&, const JSONSchema&, const StructuredTarget&) {
  throw TessaryError::notImplemented("MockEngine.generateStructured");
}

}  // namespace tessary::inference
