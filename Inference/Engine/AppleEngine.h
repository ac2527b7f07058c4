// The system's own on-device language model as an engine: the fallback the
// router offers when Gemma cannot be loaded. This platform has no system
// model, so a default engine reports itself unavailable and fails every
// request with `unavailableError()`; the request building and the cleaning
// and decoding of answers run all the same behind an injectable model.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Inference/Engine/LanguageEngine.h"

namespace tessary::inference {

// The settings of one model call; absent means the model's default.
struct SystemGenerationOptions {
  std::optional<double> temperature;
  std::optional<std::int64_t> maximumResponseTokens;
  bool operator==(const SystemGenerationOptions&) const = default;
};

// One call of the system model: a fresh session with the instructions (none
// when absent) answering `userText` in one piece; throws the model's error.
using SystemModelResponder =
    std::function<std::string(const std::optional<std::string>& instructions, const std::string& userText,
                              const SystemGenerationOptions&)>;

class AppleEngine final : public LanguageEngine {
 public:
  // The engine of this platform: no system model.
  AppleEngine() = default;
  // An engine over the given model.
  explicit AppleEngine(SystemModelResponder model) : model_(std::move(model)) {}

  bool isAvailable() const { return static_cast<bool>(model_); }

  // One piece with the whole answer, or the model's error (unchanged).
  TextPieces generate(const Prompt& prompt, const GenOptions& options) override;
  void generateStructured(const Prompt& prompt, const JSONSchema& schema,
                          const StructuredTarget& target) override;

  // "Unsupported: The system language model isn't available on this computer."
  static TessaryError unavailableError();

  // The user text of a structured request: the user turn, then the schema
  // between fixed sentences.
  static std::string structuredUserText(const Prompt& prompt, const JSONSchema& schema);

  // Cleans a structured answer and decodes it through `target`; a decoding
  // failure becomes TessaryError::invalidInput naming the type.
  static void decodeStructuredAnswer(std::string_view answer, const StructuredTarget& target);

 private:
  std::string respond(const std::optional<std::string>& instructions, const std::string& userText,
                      const SystemGenerationOptions& options) const;

  SystemModelResponder model_;
};

}  // namespace tessary::inference
