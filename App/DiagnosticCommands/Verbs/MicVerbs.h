// "--mic-check" records the default input for a few seconds and diagnoses
// what arrived; "--mic-stream" feeds the microphone to the routed streaming
// transcriber as live dictation does and diagnoses the delivery; "--stream"
// replays a file in real time through a streaming recognizer.
#pragma once

#include <functional>
#include <memory>
#include <cstdint>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"
#include "Capture/Live/CaptureSession.h"
#include "Pipelines/Ports/Streams.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary::headless {

struct MicServices {
  // A capture session over the default input (4096-frame taps).
  std::function<std::shared_ptr<CaptureSession>()> makeSession;
  // The routed streaming transcriber (560 ms chunks) in a language.
  std::function<PartialSegmentStream(ChunkStream chunks, const std::string& language)> transcribeStream;
  std::function<std::string()> dictationLanguage;
};

void runMicCheckVerb(const Arguments& arguments, const HeadlessServices& services, const MicServices& mic);
void runMicStreamVerb(const Arguments& arguments, const MicServices& mic);

struct StreamEngines {
  // The routed transcriber with its chunk setting: warm-up for "auto", and streaming.
  std::function<void(std::int64_t chunkMs)> prewarmRouted;
  std::function<PartialSegmentStream(ChunkStream, std::int64_t chunkMs)> routedStream;
  // The system speech recogniser, streaming.
  std::function<PartialSegmentStream(ChunkStream)> systemStream;
};

void runStreamVerb(const Arguments& arguments, const HeadlessServices& services, const StreamEngines& engines);

}  // namespace tessary::headless
