#include "Gemma4/Prompt/Gemma4TokenFilter.h"

#include "Core/Text/Text.h"
#include "Gemma4/Prompt/Gemma4Processor.h"

namespace tessary::gemma4 {
namespace {

// Pending text this long without a channel name is taken as the response.
constexpr std::size_t kChannelNameWindow = 21;

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += part;
  return out;
}

}  // namespace

std::string Gemma4TokenFilter::process(std::int32_t tokenId, const std::string& text) {
  if (mode_ == Gemma4ThinkingMode::enabled) return text;

  if (tokenId == Gemma4Processor::thinkTokenId) return "";
  if (tokenId == Gemma4Processor::channelEndTokenId) {
    channel_ = Channel::none;
    return "";
  }
  if (tokenId == Gemma4Processor::channelStartTokenId) {
    channel_ = Channel::detecting;
    pendingText_.clear();
    return "";
  }

  switch (channel_) {
    case Channel::none:
    case Channel::response:
      responseTokens_.push_back(text);
      return text;
    case Channel::thinking:
      thinkingTokens_.push_back(text);
      return "";
    case Channel::detecting:
      break;
  }

  pendingText_ += text;
  if (pendingText_.find("thought") != std::string::npos) {
    channel_ = Channel::thinking;
    pendingText_.clear();
    return "";
  }
  if (pendingText_.find("response") != std::string::npos) {
    channel_ = Channel::response;
    pendingText_.clear();
    return "";
  }
  if (text::graphemeCount(pendingText_) < kChannelNameWindow) return "";

  channel_ = Channel::response;
  std::string flushed = std::move(pendingText_);
  pendingText_.clear();
  responseTokens_.push_back(flushed);
  return mode_ == Gemma4ThinkingMode::disabled ? flushed : "";
}

bool Gemma4TokenFilter::isEOS(std::int32_t tokenId) { return Gemma4Processor::eosTokenIds().contains(tokenId); }

Gemma4StructuredResponse Gemma4TokenFilter::structuredResponse() const {
  Gemma4StructuredResponse out;
  if (!thinkingTokens_.empty()) out.thinking = joined(thinkingTokens_);
  out.response = joined(responseTokens_);
  return out;
}

}  // namespace tessary::gemma4
