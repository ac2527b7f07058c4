// An engine that always answers with one fixed line; for previews and tests.
#pragma once

#include <string>

#include "Inference/Engine/LanguageEngine.h"

namespace tessary::inference {

class MockEngine final : public LanguageEngine {
 public:
  explicit MockEngine(std::string cannedLine) : cannedLine_(std::move(cannedLine)) {}

  const std::string& cannedLine() const { return cannedLine_; }

  TextPieces generate(const Prompt& prompt, const GenOptions& options) override;
  // Always fails with notImplemented "MockEngine.generateStructured".
  void generateStructured(const Prompt& prompt, const JSONSchema& schema, const StructuredTarget& target) override;

 private:
  std::string cannedLine_;
};

}  // namespace tessary::inference
