// A language engine that answers from a script and keeps every prompt.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Inference/Engine/LanguageEngine.h"

namespace tessary::memory::testing {

class ScriptedEngine final : public inference::LanguageEngine {
 public:
  // The reply to a prompt; throwing fails the stream.
  using Script = std::function<std::string(const inference::Prompt&)>;

  explicit ScriptedEngine(Script script) : script_(std::move(script)) {}

  TextPieces generate(const inference::Prompt& prompt, const inference::GenOptions& options) override {
    prompts.push_back(prompt);
    this->options.push_back(options);
    auto channel = Channel<std::string>::make();
    try {
      const std::string reply = script_(prompt);
      // In two pieces, as a stream would deliver it.
      channel->send(reply.substr(0, reply.size() / 2));
      channel->send(reply.substr(reply.size() / 2));
      channel->finish();
    } catch (...) {
      channel->finish(std::current_exception());
    }
    return channel;
  }
  // Decodes the structured script's reply; fails when there is none.
  void generateStructured(const inference::Prompt& prompt, const inference::JSONSchema& schema,
                          const inference::StructuredTarget& target) override {
    structuredPrompts.push_back(prompt);
    schemas.push_back(schema);
    if (!structured) throw std::logic_error("not scripted");
    target.decode(structured(prompt));
  }

  Script structured;
  std::vector<inference::Prompt> structuredPrompts;
  std::vector<inference::JSONSchema> schemas;

  std::vector<inference::Prompt> prompts;
  std::vector<inference::GenOptions> options;

 private:
  Script script_;
};

}  // namespace tessary::memory::testing
