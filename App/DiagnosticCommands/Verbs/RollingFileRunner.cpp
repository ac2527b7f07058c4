#include "App/DiagnosticCommands/Verbs/RollingFileRunner.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "Core/Domain/Overloaded.h"
#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Channel.h"
#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"

namespace tessary::headless {
namespace {

constexpr std::size_t kChunkSamples = 2560;
constexpr double kRate = 16000.0;
constexpr const char* kIndent = "          ";

using Nanoseconds = std::chrono::nanoseconds;

Nanoseconds continuousNow() { return Clock::current()->now(ClockKind::continuous); }

double secondsBetween(Nanoseconds from, Nanoseconds to) { return std::chrono::duration<double>(to - from).count(); }

// The position in the recording that playback has reached.
std::string audioClockLabel(Nanoseconds playbackStart, double speed) {
  return formatted("%6.2f s", {secondsBetween(playbackStart, continuousNow()) * speed});
}

void printRollingEvent(const RollingEvent& event, Nanoseconds playbackStart, double speed) {
  std::string line;
  std::visit(Overloaded{[](const RollingEvent::Live&) {},
                        [&](const RollingEvent::Locked& locked) {
                          line = "  locked  #" + std::to_string(locked.index + 1) +
                                 formatted(" (spoken up to %.2f s): ", {locked.end}) + locked.raw;
                        },
                        [&](const RollingEvent::Cleaned& cleaned) {
                          line = "  cleaned #" + std::to_string(cleaned.index + 1) + ": " + cleaned.text;
                        },
                        [&](const RollingEvent::Tail& tail) { line = "  release — tail: " + tail.raw; },
                        [&](const RollingEvent::TailCleaned& tail) { line = "  tail cleaned: " + tail.text; }},
             event.value);
  if (!line.empty()) writeErr(audioClockLabel(playbackStart, speed) + line + "\n");
}

// Yields the chunks, each when its last sample would be heard at this speed,
// counted from the playback start so that a late chunk does not delay the rest.
void feed(const std::vector<float>& samples, double speed, Nanoseconds playbackStart,
          const std::shared_ptr<Channel<PCMChunk>>& chunks) {
  const auto clock = Clock::current();
  for (std::size_t start = 0; start < samples.size(); start += kChunkSamples) {
    const std::size_t end = std::min(samples.size(), start + kChunkSamples);
    const double due = static_cast<double>(end) / kRate / speed;
    // A speed of 0 (or one so small the wait cannot be held) plays at once.
    if (std::isfinite(due) && due > 0 && due < 1e9) {
      try {
        clock->sleepUntil(ClockKind::continuous,
                          playbackStart + std::chrono::duration_cast<Nanoseconds>(std::chrono::duration<double>(due)));
      } catch (const TessaryError&) {
        // A cancelled sleep: the chunk goes out as usual.
      }
    }
    PCMChunk chunk;
    chunk.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(start),
                         samples.begin() + static_cast<std::ptrdiff_t>(end));
    chunk.format = AudioFormat::pcm16kMono();
    chunk.timestamp = static_cast<double>(start) / kRate;
    chunk.source = ChunkSource::mixed;
    chunks->send(std::move(chunk));
  }
  chunks->finish();
}

}  // namespace

double rollingWarmInterval(const char* noWarm) { return noWarm && std::strcmp(noWarm, "1") == 0 ? 1e9 : 1.0; }

RollingResult playRollingFile(const std::string& mode, bool appStart, const PCMBuffer& audio, double speed,
                              const RollingRunServices& services) {
  const auto runStart = continuousNow();
  const auto request = dictation::DictationProcessor::prewarmRequest(mode);
  std::optional<Task<void>> warmTask;
  if (appStart) {
    warmTask = spawn([prepare = services.prepareForDictation, request, runStart] {
      prepare(request);
      writeErr(formatted(std::string(kIndent) + "(language model ready for dictation after %.2f s)\n",
                         {secondsBetween(runStart, continuousNow())}));
    });
  }
  const auto cancelWarm = [&] {
    if (warmTask) warmTask->cancel();
  };
  try {
    const auto recognizer = services.startRecognizer();
    const auto pauses = services.startPauseDetector();
    writeErr(formatted("▸ %.1f s of audio, mode %@, playing at %.1f× real time\n", {audio.duration(), mode, speed}));
    const auto playbackStart = continuousNow();

    RollingDictation::Configuration configuration;
    configuration.live = recognizer;
    configuration.pauses = pauses;
    configuration.openSentences = 1;
    configuration.warmAfter = rollingWarmInterval(std::getenv("TESSARY_NO_WARM"));
    configuration.maxStepGap = 8.0;
    configuration.rehear = services.rehear;
    configuration.clean = [&](const std::string& text) {
      const auto start = continuousNow();
      const auto result = services.process(text, mode);
      writeErr(formatted(std::string(kIndent) + "(cleanup call %.0f ms)\n",
                         {secondsBetween(start, continuousNow()) * 1000}));
      return result.cleanup == CleanupState::cleaned ? result.text : text;
    };
    configuration.warm = services.warm;
    configuration.log = [](const std::string& message) { writeErr(std::string(kIndent) + "(" + message + ")\n"); };
    configuration.onEvent = [playbackStart, speed](const RollingEvent& event) {
      printRollingEvent(event, playbackStart, speed);
    };
    RollingDictation dictation(std::move(configuration));

    const auto chunks = Channel<PCMChunk>::make();
    const auto samples = std::make_shared<const std::vector<float>>(audio.samples);
    auto feeder = spawn([samples, speed, playbackStart, chunks] { feed(*samples, speed, playbackStart, chunks); });
    chunks->onTermination([feeder](ChannelTermination) { feeder.cancel(); });
    RollingResult result;
    try {
      result = dictation.run(chunks);
    } catch (...) {
      feeder.cancel();
      throw;
    }
    cancelWarm();
    return result;
  } catch (...) {
    cancelWarm();
    throw;
  }
}

}  // namespace tessary::headless
