// Rolling dictation: one dictation's microphone audio becomes text that is
// shown while the user speaks and turns final sentence by sentence.
//
// A live recogniser gives the current words after every chunk and a pause
// detector says where speech ended. At a pause, a sentence end, a stretch of
// quiet or a timer the engine takes a step: it re-hears the audio so far in the
// background with the slower offline model and locks every complete re-heard
// sentence but the last `openSentences`. Each locked part is cleaned up in the
// background, one at a time and in lock order. When the audio ends it
// re-hears once more (or reuses a re-hear taken in the silence at the end),
// reports the unlocked rest as the tail, cleans it, waits for every cleanup and
// returns the result. Everything it decides is reported as `RollingEvent`s.
//
// The engine is a serialised service object: feeding, steps, re-hear
// completions, locking and release run one at a time. `rehear`, `clean` and
// `warm` run on background tasks outside it, and their completions come back
// to it only while it waits (for the next chunk, the live recogniser, the
// pause detector, or at release). `onEvent` and `log` are called from inside
// it and must not call back into the engine. Wall-clock durations come from
// the clock that is current when the engine is created.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Core/Domain/PCM.h"
#include "Core/Runtime/Channel.h"
#include "Transcription/Rolling/RollingEvent.h"
#include "Transcription/Rolling/RollingLiveRecognizer.h"
#include "Transcription/Rolling/RollingPauseDetector.h"
#include "Transcription/Rolling/RollingResult.h"
#include "Transcription/Rolling/RollingWord.h"

namespace tessary {

class RollingDictation {
 public:
  // Transcribes samples offline; the words carry times already offset by the
  // start time (seconds) and `offline` true. May throw.
  using Rehear = std::function<std::vector<RollingWord>(std::vector<float> samples, double start)>;
  // Cleans one locked part or the tail. May throw.
  using Clean = std::function<std::string(const std::string& text)>;
  // Keeps the cleanup model ready.
  using Warm = std::function<void()>;

  struct Configuration {
    std::shared_ptr<RollingLiveRecognizer> live;
    std::shared_ptr<RollingPauseDetector> pauses;
    int openSentences = 1;    // sentences at the end of the text that are never locked
    double warmAfter = 1.0;   // wall-clock seconds of cleanup-model idleness before `warm`
    double maxStepGap = 8.0;  // audio seconds without a pause or sentence end before a timer step
    Rehear rehear;
    Clean clean;
    Warm warm;
    std::function<void(const std::string&)> log;  // optional: no line is formatted without it
    std::function<void(const RollingEvent&)> onEvent;
  };

  static constexpr double kSampleRate = 16000.0;

  // Throws TessaryError::invalidInput without a live recogniser or a pause
  // detector. Missing `rehear` or `clean` operations count as failing ones.
  explicit RollingDictation(Configuration configuration);
  ~RollingDictation();
  RollingDictation(const RollingDictation&) = delete;
  RollingDictation& operator=(const RollingDictation&) = delete;

  // Consumes the chunks (16 kHz mono samples; nothing else is read) to their
  // end, then releases. Cancellation is noticed before each chunk and fails
  // the run with the cancelled error; a failing live recogniser or pause
  // detector fails it with their error. A failed run releases nothing. Run once.
  RollingResult run(std::shared_ptr<Channel<PCMChunk>> chunks);

  // What `run` does for each chunk, for a caller that feeds the engine itself
  // (one caller, in stream order).
  void feed(std::span<const float> samples);

  // What `run` does when the stream ends. Called once; the engine takes no
  // more audio afterwards.
  RollingResult release();

 private:
  class Engine;
  std::shared_ptr<Engine> engine_;
};

}  // namespace tessary
