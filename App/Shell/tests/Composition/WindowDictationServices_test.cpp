// The window's dictation services against the real sound server and a
// throwaway library: the microphone streams until it is told to stop, a dead
// microphone cannot be opened, and a finished dictation is saved with the
// application it was dictated into.
#include "App/Shell/Composition/WindowDictationServices.h"

#include <gtest/gtest.h>

#include <future>

#include "App/DocumentOperations/AppStores.h"
#include "App/Shell/tests/Composition/ThrowawayLibrary.h"
#include "Capture/tests/Live/LiveAudioTestSupport.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Transcription/Transcribers/SpeechModelDownload.h"

namespace tessary::window {
namespace {

class WindowDictationMicrophone : public tessary::testing::LiveAudioTest {};

TEST_F(WindowDictationMicrophone, StreamsFromTheSoundServerUntilToldToStop) {
  WindowDictationServices services;
  const PCMChunkStream stream = services.openMicrophone();
  int chunks = 0;
  while (chunks < 3 && stream->next()) ++chunks;
  EXPECT_EQ(chunks, 3);

  services.stopMicrophone();
  auto drained = std::async(std::launch::async, [&] {
    while (stream->next()) {
    }
  });
  EXPECT_EQ(drained.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the stream did not end";
}

TEST_F(WindowDictationMicrophone, ADeadMicrophoneCannotBeOpened) {
  ::setenv("PULSE_SOURCE", "tessary_no_such_microphone", 1);
  WindowDictationServices services;
  EXPECT_THROW(services.openMicrophone(), std::exception);
  EXPECT_EQ(services.microphoneAuthorization(), 3) << "the issue is the device, not a permission";
}

TEST(WindowDictationErrors, EitherEnginesMissingModelReadsAsAMissingSpeechModel) {
  WindowDictationServices services;
  EXPECT_TRUE(services.isSpeechModelUnavailable(std::make_exception_ptr(UnifiedSpeechUnavailable({"encoder"}, {}))));
  EXPECT_FALSE(services.isSpeechModelUnavailable(std::make_exception_ptr(std::runtime_error("the device went away"))));
  EXPECT_FALSE(services.isSpeechModelUnavailable(nullptr));
}

TEST(WindowDictationSave, ADictationIsSavedWithTheApplicationItWentInto) {
  testing::ensureApplication();
  testing::ThrowawayLibrary library("window-dictation");
  ASSERT_TRUE(library.ready());

  WindowDictationServices services;
  const std::string id = "doc_" + DocumentID::make().rawValue();
  lifecycle::DictationServices::SourceApplication source{"org.gnome.TextEditor", "Text Editor", false};
  const auto report = services.save(id, "buy milk and eggs", {"Message", CleanupState::cleaned, "Buy milk and eggs."},
                                    2.5, source);
  ASSERT_TRUE(report);
  const auto document = docops::AppStores::index()->document(DocumentID(id));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->kind, DocumentKind::dictation);
  EXPECT_EQ(document->sourceAppBundleID, "org.gnome.TextEditor");
  EXPECT_EQ(document->sourceAppName, "Text Editor");
  const auto lines = docops::AppStores::documentStore()->segments(DocumentID(id));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "buy milk and eggs");
}

}  // namespace
}  // namespace tessary::window
