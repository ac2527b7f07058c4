#include "Capture/Live/AudioCaptureBackend.h"

#include "Core/Base/TessaryError.h"

namespace tessary {

void StubAudioCaptureBackend::start(CaptureSource, PCMSink) {
  throw TessaryError::notImplemented(
      "AudioCaptureBackend.start (binds to the PulseAudio default source / default sink monitor)");
}

const char* caseName(CaptureSource source) {
  switch (source) {
    case CaptureSource::live:
      return "live";
    case CaptureSource::importFile:
      return "importFile";
  }
  return "unknown";
}

}  // namespace tessary
