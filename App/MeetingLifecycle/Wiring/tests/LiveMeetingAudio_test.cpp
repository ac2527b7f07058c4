// The delegate's audio port over the real durable meeting recording.
#include <gtest/gtest.h>

#include "App/LiveMeeting/tests/Support/SupportFolder.h"
#include "App/MeetingLifecycle/Wiring/LiveMeetingAdapters.h"

namespace tessary::lifecycle {
namespace {

TEST(LiveMeetingAudio, CountsFinalizesAndForgetsTheRecording) {
  live::testing::SupportFolder support;
  live::MeetingLiveAudio holder;
  LiveMeetingAudio audio(holder);
  EXPECT_FALSE(audio.sessionID());
  EXPECT_EQ(audio.recordedSamples("you"), std::nullopt) << "no file before a meeting";

  holder.open("doc_wired");
  const std::vector<float> tone(1600, 0.25f);
  holder.append(tone, ChunkSource::you);
  holder.append(tone, ChunkSource::others);
  holder.flushPending();
  EXPECT_TRUE(audio.sessionID());
  EXPECT_EQ(audio.recordedSamples("you"), 1600);
  EXPECT_EQ(audio.recordedSamples("unknown"), std::nullopt);
  EXPECT_EQ(audio.failedWrites(), 0);

  const FinalizedMeetingAudio finalized = audio.finalize("doc_wired");
  EXPECT_TRUE(finalized.complete);
  EXPECT_FALSE(finalized.producedChannels.empty());
  EXPECT_TRUE(std::filesystem::exists(support.path() / "audio" / "doc_wired.wav"));
  audio.forget();
  EXPECT_FALSE(audio.sessionID());
}

}  // namespace
}  // namespace tessary::lifecycle
