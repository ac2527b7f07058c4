#include "App/MeetingLifecycle/AudioOwner.h"

#include <array>

#include "Core/Domain/UUIDText.h"

namespace tessary::lifecycle {
namespace {

struct HolderRow {
  std::string_view label, refusal;
  bool dataOperation;
};

constexpr std::array<HolderRow, 4> kHolders = {{
    {"Dictation in a text field", "Dictation in a text field is using the microphone.", false},
    {"Another recording", "Another recording is using the microphone.", false},
    {"Exporting all your data", "Tessary is exporting all your data — finish or cancel that first.", true},
    {"Deleting all your data", "Tessary is deleting all your data — wait for that to finish.", true},
}};

const HolderRow& row(AudioOwner::Holder h) { return kHolders[static_cast<std::size_t>(h)]; }

}  // namespace

AudioOwner& AudioOwner::shared() {
  static AudioOwner owner;
  return owner;
}

std::optional<AudioOwner::Token> AudioOwner::acquire(Holder holder) {
  std::function<bool()> probe;
  {
    std::lock_guard lock(mutex_);
    if (held_) return std::nullopt;
    probe = externalCaptureBusy_;
  }
  // The probe reads the delegate's state; it runs outside the lock so it may
  // itself look at the owner.
  if (probe && probe()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (held_) return std::nullopt;
  held_ = Token{newUUIDText(), holder};
  return held_;
}

void AudioOwner::release(const Token& token) {
  std::lock_guard lock(mutex_);
  if (held_ && held_->id == token.id) held_.reset();
}

std::optional<AudioOwner::Token> AudioOwner::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void AudioOwner::setExternalCaptureBusy(std::function<bool()> probe) {
  std::lock_guard lock(mutex_);
  externalCaptureBusy_ = std::move(probe);
}

std::string_view label(AudioOwner::Holder holder) { return row(holder).label; }
std::string_view refusal(AudioOwner::Holder holder) { return row(holder).refusal; }
bool isDataOperation(AudioOwner::Holder holder) { return row(holder).dataOperation; }

std::optional<AudioOwner::Holder> holderFromLabel(std::string_view text) {
  for (std::size_t i = 0; i < kHolders.size(); ++i)
    if (kHolders[i].label == text) return static_cast<AudioOwner::Holder>(i);
  return std::nullopt;
}

}  // namespace tessary::lifecycle
