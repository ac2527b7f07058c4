#include "App/DiarizationComposition/VoiceprintStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "App/DiarizationComposition/AdvisoryFileLock.h"
#include "Core/Files/AtomicFile.h"
#include "SpeakerTestSupport.h"

namespace tessary {
namespace {

using tessary::SidecarError;
using speakers::testing::TemporaryFolder;
using speakers::testing::voiceAt;

constexpr const char* kSpace = "community-1.v1+0123456789abcdef";

class VoiceprintStoreTest : public ::testing::Test {
 protected:
  VoiceprintStore store(files::FaultHook hook = {}) {
    return VoiceprintStore(
        folder_.path(), [this] { return identity_; }, std::move(hook));
  }
  std::filesystem::path file() const { return folder_.path() / "voiceprints.json"; }
  std::string bytes() const { return files::readFile(file()); }
  void writeRaw(const std::string& text) const { files::writeFileAtomically(file(), text); }
  std::vector<SpeakerProfile> profiles() {
    return store().readProfiles().value_or(std::vector<SpeakerProfile>{});
  }

  TemporaryFolder folder_;
  std::optional<std::string> identity_ = kSpace;
};

TEST_F(VoiceprintStoreTest, AMissingFileReadsAsNoVoicesAndTheFirstLearningCreatesIt) {
  EXPECT_EQ(store().readProfiles(), std::nullopt);
  EXPECT_EQ(store().matchEnrolledVoice(voiceAt(0), kSpace), std::nullopt);

  store().learnVoice("  Ada\n", voiceAt(0.3), kSpace, Date::fromReferenceSeconds(100.125));
  ASSERT_EQ(profiles().size(), 1u);
  EXPECT_EQ(profiles()[0].name, "Ada");
  EXPECT_EQ(profiles()[0].updatedAt, Date::fromReferenceSeconds(100.125));
  EXPECT_EQ(profiles()[0].space, kSpace);
  // The stored form: an array of objects with the keys in this order.
  EXPECT_EQ(bytes().substr(0, 26), "[{\"name\":\"Ada\",\"embedding\"");
  EXPECT_NE(bytes().find("\"updatedAt\":100.125,\"space\":\"community-1.v1+0123456789abcdef\"}]"),
            std::string::npos);
}

TEST_F(VoiceprintStoreTest, VoicesWithoutASpaceBelongToTheOldModelAndAreReplacedNotBlended) {
  writeRaw(
      R"([{"name":"ADA","embedding":[1,0],"updatedAt":5},{"name":"Bo","embedding":[0,1],"updatedAt":6,"space":null}])");
  const auto read = profiles();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].space, "wespeaker_v2");
  EXPECT_EQ(read[1].space, "wespeaker_v2");
  EXPECT_EQ(store().matchEnrolledVoice({1, 0}, kSpace), std::nullopt);
  EXPECT_EQ(store().matchEnrolledVoice({1, 0}, "wespeaker_v2"), (VoiceMatch{"ADA", 0.0f}));

  const auto fresh = voiceAt(1.0);
  store().learnVoice("ada", fresh, kSpace, Date::fromReferenceSeconds(50));
  const SpeakerProfile ada = profiles()[0];
  EXPECT_EQ(ada.name, "ADA");
  EXPECT_EQ(ada.space, kSpace);
  EXPECT_EQ(ada.embedding, VoiceprintStore::normalizedEmbedding(fresh));
  EXPECT_EQ(ada.updatedAt, Date::fromReferenceSeconds(50));
}

TEST_F(VoiceprintStoreTest, LearningAnEnrolledNameBlendsIntoItsRecord) {
  const auto stored = voiceAt(0);
  const auto fresh = std::vector<float>(256, 0.5f);  // not unit length: blended as given
  store().learnVoice("ADA", stored, kSpace, Date::fromReferenceSeconds(1));
  store().learnVoice("Bo", voiceAt(2), kSpace, Date::fromReferenceSeconds(1));
  store().learnVoice("  ada ", fresh, kSpace, Date::fromReferenceSeconds(2));

  const auto read = profiles();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "ADA");
  EXPECT_EQ(read[0].updatedAt, Date::fromReferenceSeconds(2));
  EXPECT_EQ(read[0].embedding,
            VoiceprintStore::normalizedEmbedding(VoiceprintStore::blendedEmbedding(stored, fresh)));
  float norm = 0;
  for (float v : read[0].embedding) norm += v * v;
  EXPECT_NEAR(norm, 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(VoiceprintStore::blendedEmbedding({1, 2, 3}, {10, 20})[1], 0.7f * 2 + 0.3f * 20);
  EXPECT_EQ(VoiceprintStore::blendedEmbedding({1, 2, 3}, {10, 20}).size(), 2u);
}

TEST_F(VoiceprintStoreTest, RefusedVoicesAreIgnoredWithoutTouchingTheFile) {
  struct Refused {
    const char* name;
    std::vector<float> embedding;
    const char* space;
  };
  const Refused refused[] = {
      {"   ", voiceAt(0), kSpace},
      {"Speaker 3", voiceAt(0), kSpace},
      {" Speaker 12 ", voiceAt(0), kSpace},
      {"Ada", std::vector<float>(255, 0.1f), kSpace},
      {"Ada", voiceAt(0), ""},
  };
  for (const Refused& r : refused) store().learnVoice(r.name, r.embedding, r.space, Date());
  EXPECT_FALSE(std::filesystem::exists(file()));

  // The placeholder pattern is case-sensitive: these are names.
  store().learnVoice("speaker 3", voiceAt(0), kSpace, Date());
  store().learnVoice("Speaker Four", voiceAt(1), kSpace, Date());
  EXPECT_EQ(profiles().size(), 2u);
}

TEST_F(VoiceprintStoreTest, MatchingPrefersTheClosestThenTheEarliestVoiceOfTheSameSpaceAndLength) {
  writeRaw(json::encodeText(std::vector<SpeakerProfile>{
      {"Far", voiceAt(1.2), Date(), kSpace},
      {"First", voiceAt(0.5), Date(), kSpace},
      {"Twin", voiceAt(-0.5), Date(), kSpace},
      {"Other space", voiceAt(0), Date(), "another"},
      {"Short", {0.0f, 1.0f, 0.0f}, Date(), kSpace},
  }));
  const auto match = store().matchEnrolledVoice(voiceAt(0), kSpace);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->name, "First");  // "Twin" is exactly as close but later
  EXPECT_NEAR(match->distance, 1 - std::cos(0.5), 1e-6);
  EXPECT_EQ(store().matchEnrolledVoice(std::vector<float>(256, 0.0f), kSpace), std::nullopt);
  EXPECT_EQ(store().matchEnrolledVoice({}, kSpace), std::nullopt);
  EXPECT_EQ(store().matchEnrolledVoice({0, 2, 0}, kSpace), (VoiceMatch{"Short", 0.0f}));
  EXPECT_EQ(store().matchEnrolledVoice(voiceAt(0), "Community-1.v1+0123456789abcdef"), std::nullopt);
}

TEST_F(VoiceprintStoreTest, ADistanceOfExactlyTheThresholdMatches) {
  const std::vector<SpeakerProfile> enrolled{{"Ada", {1.0f, 0.0f}, Date(), kSpace}};
  // Find queries whose computed distance is exactly 0.65 and just above it.
  std::optional<std::vector<float>> atThreshold, aboveThreshold;
  for (float c = 0.34f; c < 0.36f && !(atThreshold && aboveThreshold); c = std::nextafter(c, 1.0f)) {
    const std::vector<float> query{c, std::sqrt(1 - c * c)};
    const float distance = 1 - VoiceprintStore::normalizedEmbedding(query)[0];
    if (distance == 0.65f) atThreshold = query;
    if (distance == std::nextafter(0.65f, 1.0f)) aboveThreshold = query;
  }
  ASSERT_TRUE(atThreshold && aboveThreshold);
  EXPECT_TRUE(VoiceprintStore::bestMatch(enrolled, *atThreshold, kSpace));
  EXPECT_FALSE(VoiceprintStore::bestMatch(enrolled, *aboveThreshold, kSpace));
  EXPECT_FALSE(VoiceprintStore::bestMatch(enrolled, {NAN, 1.0f}, kSpace));
}

TEST_F(VoiceprintStoreTest, RenamingMovesAVoiceToTheEndOrDropsItWhenTheNameIsTaken) {
  store().learnVoice("Ada", voiceAt(0), kSpace, Date::fromReferenceSeconds(1));
  store().learnVoice("Bo", voiceAt(1), kSpace, Date::fromReferenceSeconds(2));
  store().learnVoice("Cy", voiceAt(2), kSpace, Date::fromReferenceSeconds(3));

  store().renameVoiceprint(" ada ", "Ann");
  auto read = profiles();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[2].name, "Ann");
  EXPECT_EQ(read[2].embedding, VoiceprintStore::normalizedEmbedding(voiceAt(0)));
  EXPECT_EQ(read[2].updatedAt, Date::fromReferenceSeconds(1));

  store().renameVoiceprint("Bo", "cy");  // Cy keeps its voice; Bo's is dropped
  read = profiles();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "Cy");
  EXPECT_EQ(read[0].embedding, VoiceprintStore::normalizedEmbedding(voiceAt(2)));

  const std::string before = bytes();
  store().renameVoiceprint("Cy", "CY");  // same name in another case: nothing happens
  store().renameVoiceprint("", "Zed");
  EXPECT_EQ(bytes(), before);
}

TEST_F(VoiceprintStoreTest, RemovingTakesEveryRecordOfTheNameInAnyCase) {
  writeRaw(json::encodeText(std::vector<SpeakerProfile>{{"Ada", voiceAt(0), Date(), kSpace},
                                                        {"Bo", voiceAt(1), Date(), kSpace},
                                                        {"ADA", voiceAt(2), Date(), "x"}}));
  EXPECT_TRUE(store().removeVoiceprints(" ada"));
  ASSERT_EQ(profiles().size(), 1u);
  EXPECT_EQ(profiles()[0].name, "Bo");
  EXPECT_FALSE(store().removeVoiceprints("Cy"));
  EXPECT_TRUE(store().removeVoiceprints("bo"));
  EXPECT_EQ(bytes(), "[]");
  EXPECT_FALSE(store().removeVoiceprints("   "));
}

TEST_F(VoiceprintStoreTest, NameSetsLeaveOutPlaceholdersAndRecognisableOnesNeedTheCurrentModel) {
  writeRaw(json::encodeText(std::vector<SpeakerProfile>{{"Ada", voiceAt(0), Date(), kSpace},
                                                        {"Bo", voiceAt(1), Date(), "old"},
                                                        {"Speaker 2", voiceAt(2), Date(), kSpace},
                                                        {"speaker 2", voiceAt(2), Date(), kSpace}}));
  EXPECT_EQ(store().enrolledVoiceNames(), (std::set<std::string>{"ada", "bo", "speaker 2"}));
  EXPECT_EQ(store().recognisableVoiceNames(), (std::set<std::string>{"ada", "speaker 2"}));
  identity_.reset();
  EXPECT_TRUE(store().recognisableVoiceNames().empty());
}

TEST_F(VoiceprintStoreTest, AnUnreadableFileIsReportedAndNeverOverwritten) {
  const char* unreadable[] = {"", "{not json", R"([{"name":"Ada","embedding":[1,0]}])", R"({"name":"Ada"})"};
  for (const char* content : unreadable) {
    SCOPED_TRACE(content);
    writeRaw(content);
    EXPECT_THROW(store().readProfiles(), SidecarError);
    try {
      store().learnVoice("Bo", voiceAt(0), kSpace, Date());
      ADD_FAILURE() << "learning over an unreadable file";
    } catch (const SidecarError& error) {
      EXPECT_EQ(error, SidecarError::unreadable("enrolled voices"));
      EXPECT_EQ(error.errorDescription(), "Your enrolled voices couldn’t be read.");
    }
    EXPECT_THROW(store().renameVoiceprint("Ada", "Bo"), SidecarError);
    EXPECT_THROW(store().removeVoiceprints("Ada"), SidecarError);
    EXPECT_EQ(bytes(), content);
    // Reads that only inform see no voices.
    EXPECT_EQ(store().matchEnrolledVoice({1, 0}, "wespeaker_v2"), std::nullopt);
    EXPECT_TRUE(store().enrolledVoiceNames().empty());
  }
}

TEST_F(VoiceprintStoreTest, AFileReplacedWithoutTheLockBeforeTheWriteIsNotOverwritten) {
  store().learnVoice("Ada", voiceAt(0), kSpace, Date());
  int reads = 0;
  // A writer that ignores the lock damages the file between our read and our write.
  auto intruding = store([&](std::string_view step, const std::filesystem::path&) {
    if (step == "encode" && ++reads == 1) files::writeFileAtomically(file(), "garbage");
  });
  try {
    intruding.learnVoice("Bo", voiceAt(1), kSpace, Date());
    ADD_FAILURE() << "overwrote a file it had not read";
  } catch (const SidecarError& error) {
    EXPECT_EQ(error.kind(), SidecarError::Case::wouldOverwriteUnreadable);
  }
  EXPECT_EQ(bytes(), "garbage");
}

TEST_F(VoiceprintStoreTest, AReadableReplacementIsKeptAndTheChangeAppliedToIt) {
  store().learnVoice("Ada", voiceAt(0), kSpace, Date());
  int encodes = 0;
  auto intruding = store([&](std::string_view step, const std::filesystem::path&) {
    if (step == "encode" && ++encodes == 1) {
      files::writeFileAtomically(
          file(), json::encodeText(std::vector<SpeakerProfile>{{"Ada", voiceAt(0), Date(), kSpace},
                                                               {"Cy", voiceAt(2), Date(), kSpace}}));
    }
  });
  intruding.learnVoice("Bo", voiceAt(1), kSpace, Date());
  EXPECT_EQ(store().enrolledVoiceNames(), (std::set<std::string>{"ada", "bo", "cy"}));
}

TEST_F(VoiceprintStoreTest, AFailedWriteLeavesThePreviousFile) {
  store().learnVoice("Ada", voiceAt(0), kSpace, Date());
  const std::string before = bytes();
  auto failing = store([](std::string_view step, const std::filesystem::path& path) {
    if (step == "write") {
      throw std::filesystem::filesystem_error("write", path,
                                              std::make_error_code(std::errc::no_space_on_device));
    }
  });
  try {
    failing.learnVoice("Bo", voiceAt(1), kSpace, Date());
    ADD_FAILURE() << "the write failure was not reported";
  } catch (const SidecarError& error) {
    EXPECT_EQ(error.kind(), SidecarError::Case::unwritable);
    EXPECT_EQ(error.errorDescription().rfind("Your enrolled voices couldn’t be saved: ", 0), 0u);
  }
  EXPECT_EQ(bytes(), before);
}

TEST_F(VoiceprintStoreTest, ChangesHoldTheLockFromReadToWrite) {
  const std::filesystem::path lock = folder_.path() / "voiceprints.json.lock";
  std::vector<bool> heldAt;
  auto watched = store([&](std::string_view step, const std::filesystem::path&) {
    if (step == "read" || step == "write")
      heldAt.push_back(speakers::AdvisoryFileLock::isHeldElsewhere(lock));
  });
  watched.learnVoice("Ada", voiceAt(0), kSpace, Date());
  watched.renameVoiceprint("Ada", "Bo");
  watched.removeVoiceprints("Bo");
  ASSERT_FALSE(heldAt.empty());
  for (bool held : heldAt) EXPECT_TRUE(held);
  EXPECT_FALSE(speakers::AdvisoryFileLock::isHeldElsewhere(lock));
  // Reading does not need the lock.
  heldAt.clear();
  (void)watched.readProfiles();
  EXPECT_EQ(heldAt, std::vector<bool>{false});
}

TEST_F(VoiceprintStoreTest, WritersInParallelLoseNoVoice) {
  constexpr int kPerWriter = 15;
  auto learnMany = [this](const std::string& prefix) {
    VoiceprintStore own(folder_.path());
    for (int i = 0; i < kPerWriter; ++i) {
      own.learnVoice(prefix + std::to_string(i), voiceAt(i), kSpace, Date::fromReferenceSeconds(i));
    }
  };
  {
    std::jthread a(learnMany, "a");
    std::jthread b(learnMany, "b");
  }
  EXPECT_EQ(store().enrolledVoiceNames().size(), 2u * kPerWriter);
}

}  // namespace
}  // namespace tessary
