#include "Pipelines/Ports/Stubs.h"

#include "Core/Base/TessaryError.h"

namespace tessary {

PCMBuffer StubAudioCapturing::captureUtterance() {
  throw TessaryError::notImplemented(
      "AudioCapturing.captureUtterance \u2014 bind to Capture (eng spec \u00a75.1)");
}

ChunkStream StubAudioCapturing::stream() {
  return finishedChannel<PCMChunk>();
}

PCMBuffer StubAudioDecoding::decodeFile(const std::filesystem::path&) {
  throw TessaryError::notImplemented("AudioDecoding.decodeFile \u2014 bind to Capture (eng spec \u00a75.1)");
}

std::vector<Segment> StubSpeechTranscribing::transcribeBatch(const PCMBuffer&, const DocumentID&,
                                                             const std::optional<Language>&) {
  throw TessaryError::notImplemented(
      "SpeechTranscribing.transcribeBatch \u2014 bind to Transcription (eng spec \u00a75.2)");
}

SegmentStream StubSpeechTranscribing::transcribeStream(ChunkStream, const DocumentID&) {
  return finishedChannel<Segment>();
}

TextPieces StubTextGenerating::generate(const std::string&) const {
  return finishedChannel<std::string>();
}

void StubMemoryService::extract(const DocumentID&) {
  throw TessaryError::notImplemented("MemoryService.extract \u2014 bind to Memory (eng spec \u00a77.2)");
}

TextPieces StubMemoryService::chat(const std::string&, const Scope&) {
  return finishedChannel<std::string>();
}

}  // namespace tessary
