// A drafter that proposes a known continuation of the prompt, read off the
// target's cache offset: given the target's own greedy output, every
// proposal is accepted. It measures the ceiling of speculative decoding.
#pragma once

#include <ATen/ops/tensor.h>

#include <cstdint>
#include <vector>

#include "Gemma4/MTP/Gemma4AssistantDraftModel.h"

namespace tessary::gemma4 {

class OwnTokenDrafter final : public Gemma4BlockDrafter {
 public:
  // `continuation`: the ids that follow a prompt of `promptLength` ids.
  OwnTokenDrafter(std::vector<std::int64_t> continuation, std::int64_t promptLength)
      : continuation_(std::move(continuation)), promptLength_(promptLength) {}

  void bindTarget(const Gemma4LanguageModel&) override {}
  void setSharedKV(SharedKVMap, std::int64_t kvOffset, std::optional<std::int64_t>) override { offset_ = kvOffset; }

  // The cache holds the prompt and every emitted token but the last, so the
  // proposals start one after that last token. Past the known ids: id 3.
  at::Tensor draftBlock(std::int32_t, const at::Tensor&, int blockSize, const Sampler&) const override {
    std::vector<std::int64_t> next;
    for (int i = 0; i < blockSize - 1; ++i) {
      const auto index = static_cast<std::size_t>(offset_ - promptLength_ + 1 + i);
      next.push_back(index < continuation_.size() ? continuation_[index] : 3);
    }
    return at::tensor(next, at::kLong).unsqueeze(0);
  }

 private:
  std::vector<std::int64_t> continuation_;
  std::int64_t promptLength_;
  std::int64_t offset_ = 0;
};

}  // namespace tessary::gemma4
