#include "Transcription/Transcribers/SpeechAnalyzerTranscriber.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Text/Text.h"
#include "Transcription/Transcribers/SegmentBuilders.h"
#include "Transcription/Transcribers/TranscriptionStream.h"

namespace tessary {

using speechkit::SpeechAuthorizationStatus;

namespace {

constexpr const char* kGrantInstruction =
    "Grant it in your desktop's privacy settings for speech recognition, "
    "then retry.";

std::string withUnderscoresAsHyphens(std::string code) {
  std::replace(code.begin(), code.end(), '_', '-');
  return code;
}

std::exception_ptr streamingFailure(std::exception_ptr error) {
  if (isCancellationError(error)) return std::make_exception_ptr(TessaryError::cancelled());
  try {
    std::rethrow_exception(error);
  } catch (const TessaryError&) {
    return error;
  } catch (...) {
    return std::make_exception_ptr(
        TessaryError::unsupported("Speech streaming failed: " + errorDescription(error)));
  }
}

TessaryError recognitionFailed(const std::exception_ptr& error) {
  return TessaryError::unsupported("Speech recognition failed: " + errorDescription(error));
}

// What the recognition task's handler shares with the waiting side: the
// longest text so far, and whether the waiter was already answered.
struct Recognition {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool done = false;
  std::string longest;
  std::optional<std::string> text;
  std::exception_ptr error;
};

}  // namespace

SpeechAnalyzerTranscriber::SpeechAnalyzerTranscriber(std::shared_ptr<speechkit::SpeechToolkit> toolkit)
    : toolkit_(std::move(toolkit)) {}

void SpeechAnalyzerTranscriber::ensureAuthorized() {
  auto& speech = toolkit_->systemSpeech();
  const SpeechAuthorizationStatus status = speech.authorizationStatus();
  if (status == SpeechAuthorizationStatus::authorized) return;
  if (status == SpeechAuthorizationStatus::notDetermined) {
    const SpeechAuthorizationStatus answer = speech.requestAuthorization();
    if (answer == SpeechAuthorizationStatus::authorized) return;
    throw TessaryError::unsupported("Speech recognition not authorized (status " +
                                    std::to_string(static_cast<int>(answer)) + "). " + kGrantInstruction);
  }
  throw TessaryError::unsupported(std::string("Speech recognition denied or restricted. ") +
                                  kGrantInstruction);
}

speechkit::SpeechLocale SpeechAnalyzerTranscriber::locale(const std::optional<Language>& language) {
  auto& speech = toolkit_->systemSpeech();
  if (!language || language->rawValue().empty()) return speech.currentLocale();
  const std::string code = withUnderscoresAsHyphens(language->rawValue());
  const auto supported = speech.supportedLocales();
  for (const auto& candidate : supported) {
    if (text::equalsCaseInsensitive(withUnderscoresAsHyphens(candidate.identifier), code)) return candidate;
  }
  std::string primary = code;
  std::size_t start = 0;
  while (start < code.size() && code[start] == '-') ++start;
  if (start < code.size()) primary = code.substr(start, code.find('-', start) - start);
  primary = text::lowercased(primary);
  for (const auto& candidate : supported) {
    if (text::lowercased(candidate.languageCode) == primary) return candidate;
  }
  return speechkit::SpeechLocale::fromIdentifier(code);
}

PCMBuffer SpeechAnalyzerTranscriber::makeBuffer(std::span<const float> samples) {
  try {
    return PCMBuffer{{samples.begin(), samples.end()}, AudioFormat::pcm16kMono()};
  } catch (const std::bad_alloc&) {
    throw TessaryError::invalidInput("Could not allocate PCM buffer");
  }
}

std::string SpeechAnalyzerTranscriber::recognize(std::shared_ptr<speechkit::SpeechAudioBufferRequest> request,
                                                 speechkit::SystemSpeechRecognizer& recognizer) {
  auto state = std::make_shared<Recognition>();
  auto handler = [state](const std::optional<speechkit::SpeechRecognitionResult>& result,
                         std::exception_ptr error) {
    {
      std::lock_guard lock(state->mutex);
      if (state->done) return;
      if (result) {
        if (text::graphemeCount(result->formattedString) > text::graphemeCount(state->longest)) {
          state->longest = result->formattedString;
        }
        if (!result->isFinal) return;
        state->done = true;
        state->text = state->longest;
      } else {
        state->done = true;
        // Text heard before the failure is worth more than the failure.
        if (!state->longest.empty()) {
          state->text = state->longest;
        } else {
          state->error = std::make_exception_ptr(recognitionFailed(error));
        }
      }
    }
    state->changed.notify_all();
  };
  const auto task = recognizer.recognitionTask(std::move(request), handler);
  std::unique_lock lock(state->mutex);
  try {
    waitCancellable(state->changed, lock, [&] { return state->done; });
  } catch (...) {
    lock.unlock();
    if (task) task->cancel();
    throw;
  }
  if (state->error) std::rethrow_exception(state->error);
  return *state->text;
}

std::vector<Segment> SpeechAnalyzerTranscriber::transcribeBatch(const PCMBuffer& buffer,
                                                                const DocumentID& documentID,
                                                                const std::optional<LanguageHint>& lang) {
  refuseShortBuffer(buffer);
  ensureAuthorized();
  PCMBuffer audio = makeBuffer(buffer.samples);
  const speechkit::SpeechLocale chosen = locale(lang ? lang->language : std::nullopt);
  const auto recognizer = toolkit_->systemSpeech().makeRecognizer(chosen);
  if (!recognizer) throw TessaryError::unsupported("No speech recognizer for locale " + chosen.identifier);
  if (!recognizer->isAvailable()) {
    throw TessaryError::unsupported("Speech recognizer unavailable for locale " + chosen.identifier);
  }
  auto request = std::make_shared<speechkit::SpeechAudioBufferRequest>();
  request->shouldReportPartialResults = true;
  request->requiresOnDeviceRecognition = recognizer->supportsOnDeviceRecognition();
  request->append(std::move(audio));
  request->endAudio();
  const std::string texts[] = {recognize(request, *recognizer)};
  return segmentsFromTexts(texts, documentID, buffer.duration());
}

PartialSegmentStream SpeechAnalyzerTranscriber::transcribeStream(ChunkStream chunks) {
  auto work = [self = *this, chunks](const PartialSegmentStream& output) mutable {
    self.ensureAuthorized();
    auto& speech = self.toolkit_->systemSpeech();
    const speechkit::SpeechLocale current = speech.currentLocale();
    const auto recognizer = speech.makeRecognizer(current);
    if (!recognizer || !recognizer->isAvailable()) {
      throw TessaryError::unsupported("Speech recognizer unavailable for " + current.identifier);
    }
    auto request = std::make_shared<speechkit::SpeechAudioBufferRequest>();
    request->shouldReportPartialResults = true;
    request->requiresOnDeviceRecognition = recognizer->supportsOnDeviceRecognition();
    // Only the handler finishes the stream (final result or error); the
    // task keeps running after the consumer leaves and its late results go
    // nowhere.
    auto finished = std::make_shared<std::once_flag>();
    recognizer->recognitionTask(request, [output, finished](
                                             const std::optional<speechkit::SpeechRecognitionResult>& result,
                                             std::exception_ptr error) {
      if (!result) {
        std::call_once(*finished, [&] { output->finish(std::make_exception_ptr(recognitionFailed(error))); });
        return;
      }
      output->send(PartialSegment{result->formattedString, result->isFinal, std::nullopt, std::nullopt});
      if (result->isFinal) std::call_once(*finished, [&] { output->finish(); });
    });
    try {
      while (auto chunk = chunks->next()) {
        try {
          request->append(makeBuffer(chunk->samples));
        } catch (const TessaryError&) {
          // A chunk that cannot become a buffer is dropped.
        }
      }
    } catch (...) {
      request->endAudio();
      throw;
    }
    request->endAudio();
  };
  return startTranscriptionStream(std::move(work), streamingFailure, false);
}

}  // namespace tessary
