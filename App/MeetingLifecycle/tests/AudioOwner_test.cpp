#include "App/MeetingLifecycle/AudioOwner.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

using H = AudioOwner::Holder;

TEST(AudioOwner, GrantsOneTokenAtATimeAndIgnoresStaleReleases) {
  AudioOwner owner;
  auto mic = owner.acquire(H::inAppMic);
  ASSERT_TRUE(mic);
  EXPECT_EQ(mic->holder, H::inAppMic);
  EXPECT_FALSE(owner.acquire(H::exporting));
  EXPECT_FALSE(owner.acquire(H::inAppMic));
  EXPECT_EQ(owner.held(), mic);

  owner.release(AudioOwner::Token{"stale", H::inAppMic});
  EXPECT_EQ(owner.held(), mic);

  owner.release(*mic);
  EXPECT_FALSE(owner.held());
  owner.release(*mic);  // on a free owner: nothing

  auto again = owner.acquire(H::inAppMic);
  ASSERT_TRUE(again);
  EXPECT_NE(again->id, mic->id);
}

TEST(AudioOwner, TheProbeRefusesWhileTheApplicationCaptures) {
  AudioOwner owner;
  bool busy = true;
  owner.setExternalCaptureBusy([&] { return busy; });
  EXPECT_FALSE(owner.acquire(H::inAppMic));
  EXPECT_FALSE(owner.held());
  busy = false;
  EXPECT_TRUE(owner.acquire(H::deletingAllData));
}

TEST(AudioOwner, HolderTable) {
  struct Row {
    H holder;
    const char* label;
    const char* refusal;
    bool data;
  };
  const Row rows[] = {
      {H::inAppMic, "Dictation in a text field", "Dictation in a text field is using the microphone.", false},
      {H::external, "Another recording", "Another recording is using the microphone.", false},
      {H::exporting, "Exporting all your data", "Tessary is exporting all your data — finish or cancel that first.",
       true},
      {H::deletingAllData, "Deleting all your data", "Tessary is deleting all your data — wait for that to finish.",
       true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(label(r.holder), r.label);
    EXPECT_EQ(refusal(r.holder), r.refusal);
    EXPECT_EQ(isDataOperation(r.holder), r.data);
    EXPECT_EQ(holderFromLabel(r.label), r.holder);
  }
  EXPECT_FALSE(holderFromLabel("deletingAllData"));
}

}  // namespace
}  // namespace tessary::lifecycle
