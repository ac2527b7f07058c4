// A language engine that answers with given pieces (or fails), and records
// what it was asked; the model itself cannot run in tests.
#pragma once

#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Inference/Engine/LanguageEngine.h"

namespace tessary::docops::testing {

class ScriptedEngine final : public inference::LanguageEngine {
 public:
  std::vector<std::string> pieces;
  bool fails = false;
  std::vector<inference::Prompt> prompts;
  std::vector<inference::GenOptions> options;

  TextPieces generate(const inference::Prompt& prompt, const inference::GenOptions& opts) override {
    prompts.push_back(prompt);
    options.push_back(opts);
    auto channel = Channel<std::string>::make();
    for (const auto& piece : pieces) channel->send(piece);
    if (fails) {
      channel->finish(std::make_exception_ptr(std::runtime_error("engine failed")));
    } else {
      channel->finish();
    }
    return channel;
  }
  void generateStructured(const inference::Prompt&, const inference::JSONSchema&,
                          const inference::StructuredTarget&) override {
    throw std::runtime_error("not scripted");
  }
};

}  // namespace tessary::docops::testing
