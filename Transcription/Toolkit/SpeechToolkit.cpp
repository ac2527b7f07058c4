#include "Transcription/Toolkit/SpeechToolkit.h"

#include <mutex>
#include <utility>

#include "Transcription/Toolkit/PocketSphinxToolkit.h"

namespace tessary::speechkit {

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<SpeechToolkit>& sharedSlot() {
  static std::shared_ptr<SpeechToolkit> toolkit;
  return toolkit;
}

}  // namespace

std::shared_ptr<SpeechToolkit> SpeechToolkit::shared() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) slot = makePocketSphinxToolkit();
  return slot;
}

void SpeechToolkit::setShared(std::shared_ptr<SpeechToolkit> toolkit) {
  std::lock_guard lock(sharedMutex());
  sharedSlot() = std::move(toolkit);
}

}  // namespace tessary::speechkit
