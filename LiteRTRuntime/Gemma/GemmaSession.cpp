#include "LiteRTRuntime/Gemma/GemmaSession.h"

#include <ATen/ops/tensor.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace tessary::litert::gemma {

namespace {

// Prefill runs in slices so that a cancel stops a long prompt between them.
constexpr std::size_t kPrefillSlice = 256;

const char kCancelledText[] = "CANCELLED: the session's processing was cancelled";
const char kMaxTokensText[] = "Max number of tokens reached";

}  // namespace

SessionState SessionState::copy() const {
  SessionState out;
  out.caches.reserve(caches.size());
  for (const auto& cache : caches) out.caches.push_back(cache->copy());
  out.fed = fed;
  out.unfed = unfed;
  out.lastLogits = lastLogits;  // never written in place
  out.random = random;
  return out;
}

GemmaSession::GemmaSession(std::shared_ptr<const LoadedGemma> model, SamplingValues sampling,
                           std::int32_t maxOutputTokens)
    : model_(std::move(model)), sampling_(sampling), maxOutputTokens_(maxOutputTokens) {
  state_.caches = model_->loaded.model->newCache(std::nullopt);
  state_.random.seed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(sampling_.seed)));
}

GemmaSession::GemmaSession(const GemmaSession& other)
    : model_(other.model_),
      sampling_(other.sampling_),
      maxOutputTokens_(other.maxOutputTokens_),
      state_(other.state_.copy()) {
  for (const auto& [name, saved] : other.checkpoints_) checkpoints_.emplace(name, saved.copy());
}

std::shared_ptr<GemmaSession> GemmaSession::clone() const {
  return std::shared_ptr<GemmaSession>(new GemmaSession(*this));
}

void GemmaSession::prefill(const std::string& text) {
  if (run_) throw CallFailure{kFailedPrecondition, "the session is decoding"};
  if (cancelRequested) throw CallFailure{kCancelled, kCancelledText};
  std::vector<std::int64_t> tokens = model_->loaded.tokenizer->encode(text, false);
  // The conversation opens with the beginning-of-sequence token; the turn
  // markup the callers send does not carry it.
  if (length() == 0 && model_->bosId && !tokens.empty()) tokens.insert(tokens.begin(), *model_->bosId);
  if (length() + static_cast<std::int64_t>(tokens.size()) > model_->contextLimit) {
    throw CallFailure{kInvalidArgument, "Input is too long: " + std::to_string(length() + tokens.size()) +
                                            " tokens exceed the context of " +
                                            std::to_string(model_->contextLimit)};
  }
  state_.unfed.insert(state_.unfed.end(), tokens.begin(), tokens.end());
  feedPending();
}

void GemmaSession::feedPending() {
  const gemma4::LanguageModel& model = *model_->loaded.model;
  while (!state_.unfed.empty()) {
    if (cancelRequested) {
      state_.unfed.clear();
      throw CallFailure{kCancelled, kCancelledText};
    }
    const std::size_t n = std::min(kPrefillSlice, state_.unfed.size());
    std::vector<std::int64_t> slice(state_.unfed.begin(),
                                    state_.unfed.begin() + static_cast<std::ptrdiff_t>(n));
    const at::Tensor ids = at::tensor(slice, at::kLong).unsqueeze(0);
    const at::Tensor logits = model(ids, &state_.caches);
    state_.lastLogits = logits.select(0, 0).select(0, -1).to(at::kFloat).clone();
    state_.fed.insert(state_.fed.end(), slice.begin(), slice.end());
    state_.unfed.erase(state_.unfed.begin(), state_.unfed.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

void GemmaSession::saveCheckpoint(const std::string& name) {
  checkpoints_.insert_or_assign(name, state_.copy());
}

void GemmaSession::rewind(const std::string& name) {
  if (run_) throw CallFailure{kFailedPrecondition, "the session is decoding"};
  auto found = checkpoints_.find(name);
  if (found == checkpoints_.end()) throw CallFailure{kNotFound, "no checkpoint named \"" + name + "\""};
  state_ = found->second.copy();
}

void GemmaSession::startDecode(NativeChunkCallback callback, void* userData) {
  if (!callback) throw CallFailure{kInvalidArgument, "a decode needs a chunk callback"};
  if (run_) throw CallFailure{kFailedPrecondition, "a decode is already running on this session"};
  if (!state_.lastLogits && state_.unfed.empty()) {
    throw CallFailure{kFailedPrecondition, "nothing to continue: prefill the session first"};
  }
  run_.emplace();
  run_->callback = callback;
  run_->userData = userData;
  const gemma4::Tokenizer& tokenizer = *model_->loaded.tokenizer;
  run_->streamer.emplace(
      [&tokenizer](const std::vector<std::int64_t>& ids) { return tokenizer.decode(ids, true); });
}

void GemmaSession::finish(const NativeChunk& chunk) {
  DecodeRun run = std::move(*run_);
  run_.reset();
  run.callback(run.userData, chunk);
}

bool GemmaSession::decodeStep() {
  if (!run_) return false;
  DecodeRun& run = *run_;
  auto flushText = [&] {
    std::string rest = run.streamer->flush();
    if (!rest.empty()) run.callback(run.userData, NativeChunk{std::nullopt, std::move(rest), false});
  };
  try {
    if (cancelRequested) {
      flushText();
      finish(NativeChunk{kCancelledText, std::nullopt, false});
      return false;
    }
    const bool outputFull = maxOutputTokens_ > 0 && run.produced >= maxOutputTokens_;
    if (outputFull || length() >= model_->contextLimit) {
      flushText();
      finish(NativeChunk{kMaxTokensText, std::nullopt, false});
      return false;
    }
    feedPending();
    const std::int64_t token = pickToken(*state_.lastLogits, sampling_, state_.random);
    // The chosen token belongs to the conversation, an end of turn included.
    state_.unfed.push_back(token);
    ++run.produced;
    if (model_->stopIds.count(token)) {
      finish(NativeChunk{std::nullopt, run.streamer->flush(), true});
      return false;
    }
    std::string piece = run.streamer->push(token);
    if (!piece.empty()) run.callback(run.userData, NativeChunk{std::nullopt, std::move(piece), false});
    return true;
  } catch (const CallFailure& failure) {
    if (run_)
      finish(NativeChunk{failure.code == kCancelled ? failure.message : "INTERNAL: " + failure.message,
                         std::nullopt, false});
  } catch (const std::exception& error) {
    if (run_) finish(NativeChunk{std::string("INTERNAL: ") + error.what(), std::nullopt, false});
  }
  return false;
}

}  // namespace tessary::litert::gemma
