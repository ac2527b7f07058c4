// The one interface every text generator implements: a streamed free-text
// answer, and a structured answer decoded from JSON into the caller's type.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Core/Json/Coding.h"
#include "Core/Runtime/Channel.h"
#include "Inference/Engine/Requests.h"

namespace tessary {
// Consecutive pieces of an answer; the consumer concatenates them in order.
// The stream ends normally or with the engine's error; cancelling it stops the
// engine's work behind it. Buffering is unbounded.
using TextPieces = std::shared_ptr<Channel<std::string>>;
}  // namespace tessary

namespace tessary::inference {

// What a structured request decodes into. `decode` parses the answer's UTF-8
// JSON text into the caller's value and throws `json::DecodingError` when it
// cannot; `typeName` is the type's unqualified name, for messages.
struct StructuredTarget {
  std::string typeName;
  std::function<void(std::string_view jsonText)> decode;
};

class LanguageEngine {
 public:
  virtual ~LanguageEngine() = default;

  // Returns at once; the work runs behind the stream.
  virtual TextPieces generate(const Prompt& prompt, const GenOptions& options) = 0;

  // Blocks until the answer is decoded through `target` (or fails).
  virtual void generateStructured(const Prompt& prompt, const JSONSchema& schema,
                                  const StructuredTarget& target) = 0;
};

// The typed form callers use: `auto v = generateStructured<Summary>(engine, p, s, "Summary");`
template <class T>
T generateStructured(LanguageEngine& engine, const Prompt& prompt, const JSONSchema& schema,
                     std::string typeName) {
  std::optional<T> result;
  engine.generateStructured(prompt, schema,
                            StructuredTarget{std::move(typeName), [&](std::string_view text) {
                                               result.emplace(json::decodeText<T>(text));
                                             }});
  if (!result) throw std::logic_error("structured generation returned without a value");
  return std::move(*result);
}

// Reads a whole stream into one string (rethrows the stream's error).
std::string collectText(const TextPieces& pieces);

}  // namespace tessary::inference
