// One dictation's own values, shared by the streamed and the rolling road.
#pragma once

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "Modes/Vocabulary/Vocabulary.h"

namespace tessary {

struct AppDelegate::DictationRun {
  std::string session;
  std::chrono::nanoseconds startedAt{0};
  std::string target;
  VocabularySnapshot vocabulary = VocabularySnapshot::none();
  bool typesLive = false;
  int partialCount = 0;
  std::string lastText;
  std::shared_ptr<std::stop_source> stop;
};

}  // namespace tessary
