// What the template runner needs of a language engine: the whole prompt in,
// the answer out as a stream of text pieces.
#pragma once

#include <memory>
#include <string>

#include "Core/Runtime/Channel.h"

namespace tessary {

// Pieces of generated text in order; an engine failure finishes it with the error.
using TextStream = std::shared_ptr<Channel<std::string>>;

class TextEngine {
 public:
  virtual ~TextEngine() = default;

  // Returns at once; the engine fills the stream as it generates.
  virtual TextStream generate(const std::string& prompt) = 0;
};

}  // namespace tessary
