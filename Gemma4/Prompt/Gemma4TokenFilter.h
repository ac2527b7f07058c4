// Sits between generation and display: hides or records the model's
// reasoning channel, one generated token at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary::gemma4 {

enum class Gemma4ThinkingMode { disabled, enabled, structured };

struct Gemma4StructuredResponse {
  std::optional<std::string> thinking;
  std::string response;

  bool operator==(const Gemma4StructuredResponse&) const = default;
};

// One per generation; not thread-safe.
class Gemma4TokenFilter {
 public:
  explicit Gemma4TokenFilter(Gemma4ThinkingMode mode) : mode_(mode) {}

  // The text to show now ("" when nothing).
  std::string process(std::int32_t tokenId, const std::string& text);
  static bool isEOS(std::int32_t tokenId);
  Gemma4StructuredResponse structuredResponse() const;

  Gemma4ThinkingMode mode() const { return mode_; }
  std::size_t thinkingTokenCount() const { return thinkingTokens_.size(); }
  std::size_t responseTokenCount() const { return responseTokens_.size(); }

 private:
  enum class Channel { none, thinking, response, detecting };

  Gemma4ThinkingMode mode_;
  Channel channel_ = Channel::none;
  std::vector<std::string> thinkingTokens_;
  std::vector<std::string> responseTokens_;
  std::string pendingText_;
};

}  // namespace tessary::gemma4
