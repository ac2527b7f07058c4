// Greedy generation with multi-token prediction: each round the drafter
// proposes a block from the target's own hidden state and key-value caches,
// the target checks the block in one pass, and the proposals that match its
// greedy choices are kept. The text equals the target's greedy output.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Runtime/Channel.h"
#include "Gemma4/Container/Gemma4LoadedContainer.h"
#include "Gemma4/MTP/Gemma4AssistantDraftModel.h"

namespace tessary::gemma4 {

class MTPError : public std::exception {
 public:
  enum class Case { unsupportedModel, cacheLayoutInvalid };

  static MTPError unsupportedModel(const std::string& typeName) {
    return {Case::unsupportedModel, "MTP requires Gemma4LLMModel, got " + typeName};
  }
  static MTPError cacheLayoutInvalid() {
    return {Case::cacheLayoutInvalid,
            "Cannot find both full_attention and sliding_attention concrete layers — model layout incompatible"};
  }

  Case kind() const { return kind_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  MTPError(Case kind, std::string description) : kind_(kind), description_(std::move(description)) {}
  Case kind_;
  std::string description_;
};

class Gemma4MTPPipeline {
 public:
  struct Stats {
    int rounds = 0;
    int totalDrafts = 0;
    int acceptedDrafts = 0;
    int emittedTokens = 0;
    double acceptRate() const { return totalDrafts >= 1 ? static_cast<double>(acceptedDrafts) / totalDrafts : 0; }
    bool operator==(const Stats&) const = default;
  };
  using Stream = std::shared_ptr<Channel<std::string>>;

  Gemma4MTPPipeline(std::shared_ptr<Gemma4LoadedContainer> target, std::shared_ptr<Gemma4BlockDrafter> drafter);

  // Return at once; the generation runs to an end token or the limit even
  // when the reader stops. A block size below 2 ends the stream with
  // TessaryError::invalidInput before the model is touched.
  Stream mtpStream(const std::string& prompt, int blockSize, int maxTokens, bool useChatTemplate,
                   bool sequentialVerify);
  Stream mtpStreamFromTokens(const std::vector<std::int64_t>& tokenIds, int blockSize, int maxTokens,
                             bool sequentialVerify);

  // The counters of the last generation that ended without an error.
  Stats lastStats() const;
  const std::shared_ptr<Gemma4BlockDrafter>& drafter() const { return drafter_; }

 private:
  struct Request;
  Stream start(Request request);
  void generate(const Request& request, Channel<std::string>& out);

  std::shared_ptr<Gemma4LoadedContainer> target_;
  std::shared_ptr<Gemma4BlockDrafter> drafter_;
  mutable std::mutex statsMutex_;
  Stats lastStats_;
};

}  // namespace tessary::gemma4
