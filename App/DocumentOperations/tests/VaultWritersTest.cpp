#include "App/DocumentOperations/VaultWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/MeetingLifecycle/AudioOwner.h"

namespace tessary::docops {
namespace {

using Holder = lifecycle::AudioOwner::Holder;

class VaultWritersTest : public ::testing::Test {
 protected:
  void TearDown() override { release(); }
  void hold(Holder holder) {
    release();
    token = lifecycle::AudioOwner::shared().acquire(holder);
    ASSERT_TRUE(token);
  }
  void release() {
    if (token) lifecycle::AudioOwner::shared().release(*token);
    token.reset();
  }

  std::optional<lifecycle::AudioOwner::Token> token;
  VaultWriters writers;
};

TEST_F(VaultWritersTest, BusyMessageNamesTheFirstWriterInAscendingOrder) {
  EXPECT_EQ(writers.busyMessage(), std::nullopt);
  auto dictation = writers.begin("saving your dictation");
  auto rebuild = writers.begin("rebuilding an interrupted recording");
  ASSERT_TRUE(dictation && rebuild);
  EXPECT_EQ(writers.busyMessage(),
            "Tessary is still rebuilding an interrupted recording. Wait for it to finish, then try again.");
  writers.end(*rebuild);
  writers.end(*rebuild);  // twice: the other ticket stays
  EXPECT_EQ(writers.busyMessage(), "Tessary is still saving your dictation. Wait for it to finish, then try again.");
  writers.end(*dictation);
  EXPECT_EQ(writers.busyMessage(), std::nullopt);
}

TEST_F(VaultWritersTest, NoTicketWhileTheLibraryIsExportedOrErased) {
  EXPECT_TRUE(writers.begin("saving your dictation"));
  struct Case {
    Holder holder;
    bool granted;
  };
  for (auto [held, granted] : std::vector<Case>{{Holder::inAppMic, true},
                                                {Holder::external, true},
                                                {Holder::exporting, false},
                                                {Holder::deletingAllData, false}}) {
    hold(held);
    EXPECT_EQ(writers.begin("saving your dictation").has_value(), granted);
  }
}

TEST_F(VaultWritersTest, TicketCarriesTheGenerationAndAFenceSeesAnErase) {
  auto before = writers.begin("saving your dictation");
  ASSERT_TRUE(before);
  EXPECT_EQ(before->erasure, 0);
  writers.beginErasure();
  EXPECT_NE(writers.erasure(), before->erasure);  // the fenced writer must drop its write
  auto after = writers.begin("saving your dictation");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->erasure, writers.erasure());
}

TEST_F(VaultWritersTest, LibraryClaimAndTicketsExcludeEachOther) {
  auto ticket = writers.begin("saving a reformatted dictation");
  bool acquired = false;
  auto refusal = writers.claimLibrary([&]() -> std::optional<std::string> {
    acquired = true;
    return std::nullopt;
  });
  EXPECT_FALSE(acquired);
  EXPECT_EQ(refusal, "Tessary is still saving a reformatted dictation. Wait for it to finish, then try again.");

  writers.end(*ticket);
  refusal = writers.claimLibrary([&]() -> std::optional<std::string> {
    token = lifecycle::AudioOwner::shared().acquire(Holder::deletingAllData);
    return std::nullopt;
  });
  EXPECT_EQ(refusal, std::nullopt);
  EXPECT_FALSE(writers.begin("saving your dictation"));
}

TEST_F(VaultWritersTest, ErasedHandlersRunInKeyOrderAndReplaceByKey) {
  std::vector<std::string> ran;
  writers.onErased("recallAnswer", [&] { ran.push_back("recallAnswer"); });
  writers.onErased("meetingJob", [&] { ran.push_back("first meetingJob"); });
  writers.onErased("meetingJob", [&] { ran.push_back("meetingJob"); });
  writers.runErasedHandlers();
  writers.runErasedHandlers();
  EXPECT_EQ(ran, (std::vector<std::string>{"meetingJob", "recallAnswer", "meetingJob", "recallAnswer"}));
}

TEST_F(VaultWritersTest, ScopedTicketIsGivenBackOnEveryPath) {
  try {
    WriterTicket ticket("saving your dictation", writers);
    ASSERT_TRUE(ticket);
    throw std::runtime_error("write failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(writers.busyMessage(), std::nullopt);
}

}  // namespace
}  // namespace tessary::docops
