// The text-generation port as the clinical content engine sees it: a prompt
// in, the answer as a stream of text pieces out. The stream ends with the
// engine's error when generation fails; cancelling it stops the engine.
#pragma once

#include <memory>
#include <string>

#include "Core/Runtime/Channel.h"

namespace tessary {

using TextPieces = std::shared_ptr<Channel<std::string>>;

class TextGenerating {
 public:
  virtual ~TextGenerating() = default;

  // Returns at once; the answer is the pieces concatenated in arrival order.
  virtual TextPieces generate(const std::string& prompt) const = 0;
};

}  // namespace tessary
