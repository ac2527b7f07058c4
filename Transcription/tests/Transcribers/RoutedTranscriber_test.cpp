#include "Transcription/Transcribers/RoutedTranscriber.h"

#include <gtest/gtest.h>

#include "Core/tests/Files/TemporaryFolder.h"
#include "FakeSpeechToolkit.h"
#include "StreamTestSupport.h"

namespace tessary {
namespace {

using namespace testing;

// Which engine served a call, read from the fake toolkit's log.
class RoutedTranscriberTest : public ::testing::Test {
 protected:
  files::testing::TemporaryFolder root;
  std::shared_ptr<FakeSpeechToolkit> toolkit = std::make_shared<FakeSpeechToolkit>(root.path());
  std::shared_ptr<ResourceScheduler> scheduler = ResourceScheduler::create();
  RoutedTranscriber routed{560, std::make_shared<UnifiedModel>(toolkit, scheduler),
                           std::make_shared<NemotronModel>(toolkit, scheduler)};

  // "unified:<language>" or "nemotron".
  std::string engineOfLastCall() {
    const auto calls = toolkit->log->calls();
    toolkit->log->clear();
    for (const auto& call : calls) {
      if (call.starts_with("live.reset:")) return "unified:" + call.substr(11);
      if (call.starts_with("offline.transcribe:")) return "unified:" + call.substr(19, call.rfind(':') - 19);
      if (call.starts_with("nemotron.reset")) return "nemotron";
    }
    return "none";
  }
};

TEST_F(RoutedTranscriberTest, StreamsRouteByTheCode) {
  struct Case {
    std::string code;
    std::string engine;
  };
  const Case cases[] = {{"ja", "nemotron"},      {"zh", "nemotron"},       {"hi", "nemotron"},
                        {"ko", "nemotron"},      {"de", "unified:de"},     {"de-AT", "unified:de"},
                        {"en-GB", "unified:en"}, {"auto", "unified:auto"}, {"", "unified:auto"}};
  for (const Case& c : cases) {
    collect(routed.transcribeStream(chunksOf({}), c.code));
    EXPECT_EQ(engineOfLastCall(), c.engine) << c.code;
  }
  collect(routed.transcribeStream(chunksOf({})));
  EXPECT_EQ(engineOfLastCall(), "unified:auto");
}

TEST_F(RoutedTranscriberTest, BatchesRouteByTheHintsLocale) {
  const PCMBuffer buffer{std::vector<float>(1600, 0.f), AudioFormat::pcm16kMono()};
  struct Case {
    std::optional<std::string> hint;
    std::string engine;
  };
  const Case cases[] = {
      {"ko", "unified:auto"}, {"ja", "nemotron"}, {"en", "unified:en"}, {std::nullopt, "unified:auto"}};
  for (const Case& c : cases) {
    const auto hint =
        c.hint ? std::optional<LanguageHint>(LanguageHint{Language(*c.hint)}) : std::optional<LanguageHint>();
    routed.transcribeBatch(buffer, DocumentID("doc_1"), hint);
    EXPECT_EQ(engineOfLastCall(), c.engine) << c.hint.value_or("none");
  }
}

TEST_F(RoutedTranscriberTest, UnifiedTranscriberOfACode) {
  EXPECT_FALSE(routed.unified("ja"));
  ASSERT_TRUE(routed.unified("DE-de"));
  EXPECT_EQ(routed.unified("DE-de")->language(), UnifiedLanguage::de);
}

TEST_F(RoutedTranscriberTest, PrewarmOfANemotronCodeUsesTheCappedChunkAndNeverThrows) {
  RoutedTranscriber longChunks{2240, std::make_shared<UnifiedModel>(toolkit, scheduler),
                               std::make_shared<NemotronModel>(toolkit, scheduler)};
  EXPECT_TRUE(longChunks.prewarm("ja"));
  EXPECT_EQ(toolkit->log->count("download.variant:ja:1120:default:encoder"), 1);

  toolkit->installed = [](std::string_view) { return AssetReadiness::missing(); };
  EXPECT_FALSE(RoutedTranscriber(560, std::make_shared<UnifiedModel>(toolkit, scheduler),
                                 std::make_shared<NemotronModel>(toolkit, scheduler))
                   .prewarm("ja"));
  EXPECT_FALSE(routed.prewarm("de"));
}

}  // namespace
}  // namespace tessary
