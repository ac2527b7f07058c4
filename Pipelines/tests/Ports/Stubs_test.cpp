#include "Pipelines/Ports/Stubs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary {
namespace {

void expectNotImplemented(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    FAIL() << "expected a failure with: " << message;
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::notImplemented);
    EXPECT_EQ(error.message(), message);
  }
}

const DocumentID kDoc("doc_1");

TEST(StubsTest, OperationsWithoutANeutralResultFailNamingTheirBinding) {
  StubAudioCapturing capture;
  StubAudioDecoding decoder;
  StubSpeechTranscribing transcriber;
  StubMemoryService memory;
  const struct {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { capture.captureUtterance(); },
       "AudioCapturing.captureUtterance \u2014 bind to Capture (eng spec \u00a75.1)"},
      {[&] { decoder.decodeFile("/tmp/a.wav"); },
       "AudioDecoding.decodeFile \u2014 bind to Capture (eng spec \u00a75.1)"},
      {[&] {
         transcriber.transcribeBatch(PCMBuffer{{0.f}, AudioFormat::pcm16kMono()}, kDoc, std::nullopt);
       },
       "SpeechTranscribing.transcribeBatch \u2014 bind to Transcription (eng spec \u00a75.2)"},
      {[&] { memory.extract(kDoc); }, "MemoryService.extract \u2014 bind to Memory (eng spec \u00a77.2)"},
  };
  for (const auto& c : cases) expectNotImplemented(c.call, c.message);
}

TEST(StubsTest, SequencesAreAlreadyFinishedWithoutError) {
  StubAudioCapturing capture;
  StubSpeechTranscribing transcriber;
  StubTextGenerating text;
  StubMemoryService memory;

  EXPECT_EQ(capture.stream()->next(), std::nullopt);
  EXPECT_EQ(transcriber.transcribeStream(Channel<PCMChunk>::make(), kDoc)->next(), std::nullopt);
  EXPECT_EQ(text.generate("prompt")->next(), std::nullopt);
  EXPECT_EQ(memory.chat("question", Scope::all())->next(), std::nullopt);
  capture.stop();
}

TEST(StubsTest, StubStoreSucceedsWithEmptyResultsAndKeepsTheDefaultRefusals) {
  StubDocumentStore store;
  const Document document{kDoc, DocumentKind::meeting, CaptureSource::live, "Meeting", {}, {}, {}, {}, ""};
  const Output output{OutputID("out_1"), kDoc, OutputKind::summary("meeting"), {}, {}, Engine::gemmaE4B, {}};

  store.create(document);
  store.appendSegments({Segment{.id = SegmentID("seg_1"), .documentID = kDoc, .text = "hi"}});
  store.recordOutput(output);
  store.recordOutput(output, std::nullopt);
  store.writeTranscript(document, "# Meeting\n", {});
  store.removeDerived("/anything.md");
  EXPECT_TRUE(store.segments(kDoc).empty());
  EXPECT_EQ(store.readSource(kDoc), SourceRead{});
  EXPECT_EQ(store.writeDerived(OutputKind::summary("meeting"), kDoc, std::nullopt, "text"), "");

  expectNotImplemented(
      [&] {
        store.recordOutput(output, SourceSnapshot{kDoc, 1, 2});
      },
      "DocumentStore.recordOutput(ifCurrent:) \u2014 this store cannot refuse a stale commit");
  expectNotImplemented([&] { store.deleteDocument(kDoc); },
                       "DocumentStore.deleteDocument \u2014 rollback unavailable");
}

}  // namespace
}  // namespace tessary
