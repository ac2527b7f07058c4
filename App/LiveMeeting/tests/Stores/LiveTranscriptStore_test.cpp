#include "App/LiveMeeting/Stores/LiveTranscriptStore.h"

#include <gtest/gtest.h>

#include "App/LiveMeeting/tests/Support/SupportFolder.h"
#include "Core/Files/AtomicFile.h"

namespace tessary::live {
namespace {

class LiveTranscriptStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path fileOf(const std::string& id) { return support.path() / "meeting_context/live" / (id + ".json"); }
  void write(const std::string& id, const std::string& text) {
    std::filesystem::create_directories(fileOf(id).parent_path());
    files::writeFileAtomically(fileOf(id), text);
  }
  testing::SupportFolder support;
};

TEST_F(LiveTranscriptStoreTest, SavesAndLoadsTheSameTranscriptInItsJsonForm) {
  LiveTranscript transcript{
      "S1",
      {{"you", {480000, {{0.5, "Hello there"}}, {{31.0, "tail"}}, 1}}, {"others", {0, {}, {}, std::nullopt}}},
      "abc"};
  ASSERT_TRUE(LiveTranscriptStore::save(transcript, "doc_1"));
  EXPECT_EQ(files::readFile(fileOf("doc_1")),
            R"({"sessionID":"S1","channels":{"others":{"incorporated":0,"committed":[],"provisional":[]},)"
            R"("you":{"incorporated":480000,"committed":[{"start":0.5,"text":"Hello there"}],)"
            R"("provisional":[{"start":31.0,"text":"tail"}],"completedWindows":1}},"vocabularyIdentity":"abc"})");
  EXPECT_EQ(LiveTranscriptStore::load("doc_1"), LiveTranscriptStore::Loaded(transcript));
  EXPECT_TRUE(LiveTranscriptStore::remove("doc_1"));
  EXPECT_EQ(LiveTranscriptStore::load("doc_1"), LiveTranscriptStore::Loaded(LiveTranscriptStore::None{}));
  EXPECT_TRUE(LiveTranscriptStore::remove("doc_1"));
}

TEST_F(LiveTranscriptStoreTest, ClassifiesFilesItCannotUse) {
  using L = LiveTranscriptStore::Loaded;
  const struct {
    const char* text;
    L expected;
  } cases[] = {
      {R"({"sessionID":"S","channels":{"you":{"incorporated":1,"committed":"old text","provisional":""}}})",
       LiveTranscriptStore::Outdated{}},
      {R"({"sessionID":"S","channels":{"you":{"incorporated":1,"committed":[],"provisional":{"a":1}}}})",
       LiveTranscriptStore::Outdated{}},
      {R"({"sessionID":"S","channels":[]})", LiveTranscriptStore::Corrupt{}},
      {R"({"sessionID":"S","chan)", LiveTranscriptStore::Corrupt{}},
      {R"({"sessionID":"S","channels":{"you":{"committed":[],"provisional":[]}}})", LiveTranscriptStore::Corrupt{}},
      {R"([1,2])", LiveTranscriptStore::Corrupt{}},
      {R"({"sessionID":"S","channels":{}})", L(LiveTranscript{"S", {}, std::nullopt})},
  };
  for (const auto& entry : cases) {
    write("doc_x", entry.text);
    EXPECT_EQ(LiveTranscriptStore::load("doc_x"), entry.expected) << entry.text;
  }
}

TEST(LiveTranscriptChannelTest, TextJoinsCommittedThenProvisionalSkippingEmptyOnes) {
  LiveTranscript::Channel channel{0, {{0, "a"}, {1, ""}}, {{2, "b"}}, std::nullopt};
  EXPECT_EQ(channel.text(), "a b");
}

}  // namespace
}  // namespace tessary::live
