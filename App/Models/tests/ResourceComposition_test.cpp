#include "App/Models/ResourceComposition.h"

#include "App/Dictation/VoiceInputController.h"

#include <gtest/gtest.h>

#include <mutex>

namespace tessary::models {
namespace {

TEST(ResourceComposition, RegistersEachModelOnceAndUnloadsARoleInOrder) {
  auto scheduler = ResourceScheduler::create();
  std::mutex mutex;
  std::vector<std::string> unloaded;
  auto note = [&](std::string name) {
    return [&, name] {
      std::lock_guard lock(mutex);
      unloaded.push_back(name);
    };
  };
  const ModelUnloaders unloaders{note("generation"), note("embedding"), note("streaming"),
                                 note("unified"),    note("gemma audio"), note("diarization")};
  dictation::VoiceInputController::captureBusyProbe() = [] { return true; };
  registerResources(*scheduler, unloaders);
  EXPECT_FALSE(dictation::VoiceInputController::captureBusyProbe()());
  dictation::VoiceInputController::captureBusyProbe() = [] { return true; };
  registerResources(*scheduler, unloaders);  // a second call registers nothing more
  EXPECT_FALSE(dictation::VoiceInputController::captureBusyProbe()());

  scheduler->noteLoaded(ResourceRole::asr);
  scheduler->handleMemoryPressure();
  std::lock_guard lock(mutex);
  EXPECT_EQ(unloaded, (std::vector<std::string>{"streaming", "unified", "gemma audio"}));
}

}  // namespace
}  // namespace tessary::models
