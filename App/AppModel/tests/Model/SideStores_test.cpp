#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "App/AppModel/Model/SideStores.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Log/Log.h"

namespace tessary::app {
namespace {
namespace fs = std::filesystem;

class SideStores : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tessary-sidestores-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void put(std::string_view name, std::string_view bytes) { files::writeFileAtomically(dir_ / name, bytes); }
  std::string get(std::string_view name) { return files::readFile(dir_ / name); }

  fs::path dir_;
};

TEST_F(SideStores, MissingIsEmptyAndBadFilesAreUnreadable) {
  EXPECT_FALSE(readStringDictionarySidecar("private notes", dir_ / "person_notes.json"));

  const std::pair<const char*, const char*> bad[] = {
      {"empty", ""}, {"not json", "{"}, {"a list", "[\"a\"]"}, {"a number value", "{\"p\": 1}"}};
  for (const auto& [what, bytes] : bad) {
    put("person_notes.json", bytes);
    try {
      readStringDictionarySidecar("private notes", dir_ / "person_notes.json");
      ADD_FAILURE() << what;
    } catch (const SidecarError& e) {
      EXPECT_EQ(e, SidecarError::unreadable("private notes")) << what;
      EXPECT_EQ(get("person_notes.json"), bytes) << "the reader never changes the file";
    }
  }
  put("person_notes.json", R"({"p1":"likes tea"})");
  EXPECT_EQ(readStringDictionarySidecar("private notes", dir_ / "person_notes.json"),
            (StringDictionary{{"p1", "likes tea"}}));
}

TEST_F(SideStores, WriterRefusesWhileUnreadableAndReportsFailures) {
  put("person_bio.json", "[1,2]");
  const std::string before = get("person_bio.json");
  try {
    writeSidecar("contact details", dir_ / "person_bio.json", encodePersonBios({}), /*unreadable=*/true);
    ADD_FAILURE();
  } catch (const SidecarError& e) {
    EXPECT_EQ(e.kind(), SidecarError::Case::wouldOverwriteUnreadable);
    EXPECT_EQ(e.errorDescription(),
              "Your contact details couldn’t be read, so nothing was changed — the existing file was left alone.");
  }
  EXPECT_EQ(get("person_bio.json"), before);

  Vault::PersonBio bio;
  bio.company = "Acme";
  writeSidecar("contact details", dir_ / "sub" / "person_bio.json", encodePersonBios({{"p", bio}}), false);
  EXPECT_EQ(readPersonBiosSidecar("contact details", dir_ / "sub" / "person_bio.json")->at("p"), bio);

  const files::FaultHook failWrite = [](std::string_view step, const fs::path&) {
    if (step == "write") throw fs::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device));
  };
  try {
    writeSidecar("contact details", dir_ / "person_bio.json", encodePersonBios({}), false, failWrite);
    ADD_FAILURE();
  } catch (const SidecarError& e) {
    EXPECT_EQ(e.kind(), SidecarError::Case::unwritable);
    EXPECT_EQ(e.errorDescription().rfind("Your contact details couldn’t be saved: ", 0), 0u);
  }
  EXPECT_EQ(get("person_bio.json"), before);
}

TEST_F(SideStores, PersonBioNeedsAllSixKeys) {
  put("person_bio.json", R"({"p":{"company":"A","title":"","phone":"","relationship":"","alsoKnownAs":""}})");
  EXPECT_THROW(readPersonBiosSidecar("contact details", dir_ / "person_bio.json"), SidecarError);
  Vault::PersonBio empty;
  writeSidecar("contact details", dir_ / "person_bio.json", encodePersonBios({{"p", empty}}), false);
  EXPECT_EQ(readPersonBiosSidecar("contact details", dir_ / "person_bio.json")->at("p"), empty);
}

TEST_F(SideStores, LoadReportsUnreadableStoresInReadingOrder) {
  auto stores = loadPersonStores(dir_);
  EXPECT_FALSE(stores.problem);
  EXPECT_TRUE(stores.notes.empty());

  put("person_notes.json", "x");
  put("person_bio.json", "x");
  stores = loadPersonStores(dir_);
  EXPECT_TRUE(stores.notesUnreadable);
  EXPECT_FALSE(stores.summariesUnreadable);
  EXPECT_EQ(stores.problem,
            "Your private notes and contact details couldn’t be read, so editing them is paused. Nothing was changed.");

  put("person_summaries.json", "[]");
  stores = loadPersonStores(dir_);
  EXPECT_EQ(stores.problem, "Your private notes and relationship summaries and contact details couldn’t be read, so "
                            "editing them is paused. Nothing was changed.");
  EXPECT_EQ(get("person_summaries.json"), "[]");
}

TEST_F(SideStores, OlderSummariesAreMigratedAndWrittenBack) {
  put("person_summaries.json", R"({"a":"Old text","b":"Mine"})");
  put("person_summary_meta.json", R"({"authored":["b"],"fingerprints":{"a":"f1"},"cleared":["c","b"]})");
  auto stores = loadPersonStores(dir_);
  EXPECT_FALSE(stores.summariesUnreadable);
  const SummaryRecords expected = {
      {"a", {"Old text", SummaryRecord::Origin::generated, "f1"}},
      {"b", {"Mine", SummaryRecord::Origin::cleared, std::nullopt}},
      {"c", {"", SummaryRecord::Origin::cleared, std::nullopt}},
  };
  EXPECT_EQ(stores.summaries, expected);
  EXPECT_FALSE(fs::exists(dir_ / "person_summary_meta.json"));
  EXPECT_EQ(readSummaryRecordsSidecar("relationship summaries", dir_ / "person_summaries.json"), expected);
}

TEST_F(SideStores, AMigrationThatCannotBeWrittenStaysInMemoryAndRunsAgain) {
  const std::string old = R"({"a":"Old"})", meta = R"({"authored":[],"fingerprints":{},"cleared":[]})";
  put("person_summaries.json", old);
  put("person_summary_meta.json", meta);
  std::vector<std::string> lines;
  log::ScopedSink sink([&](std::string_view l) { lines.emplace_back(l); });
  const files::FaultHook failWrite = [](std::string_view step, const fs::path& p) {
    if (step == "write") throw fs::filesystem_error("write", p, std::make_error_code(std::errc::read_only_file_system));
  };
  auto stores = loadPersonStores(dir_, failWrite);
  EXPECT_FALSE(stores.summariesUnreadable);
  EXPECT_EQ(stores.summaries.at("a").text, "Old");
  EXPECT_EQ(get("person_summaries.json"), old);
  EXPECT_EQ(get("person_summary_meta.json"), meta);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("[loadPersonStores] summaries migrated in memory but not written: Your relationship "
                              "summaries couldn’t be saved: "),
            std::string::npos);

  put("person_summary_meta.json", "broken");
  stores = loadPersonStores(dir_);
  EXPECT_TRUE(stores.summariesUnreadable) << "an unreadable history leaves the store flagged";
  EXPECT_EQ(get("person_summaries.json"), old);
}

TEST(SideStoreHelpers, JournalKeysScopingDigestsAndDatedOrder) {
  PendingPersonOp removal{PendingPersonOp::Kind::remove, PendingPersonOp::Phase::planned, "n1", std::nullopt, {}, {}};
  EXPECT_EQ(removal.key(), "remove|n1|-");
  PendingPersonOp emptyInto = removal;
  emptyInto.kind = PendingPersonOp::Kind::merge;
  emptyInto.into = "";
  EXPECT_EQ(emptyInto.key(), "merge|n1|");
  PendingPersonOp committed = removal;
  committed.phase = PendingPersonOp::Phase::committed;
  EXPECT_EQ(committed.key(), removal.key());
  EXPECT_NE(committed, removal);
  const json::Value encoded = committed.toJson();
  EXPECT_EQ(PendingPersonOp::fromJson(json::Decoder(encoded)), committed);
  EXPECT_EQ(personOpsJournalURL("/F/support"), fs::path("/F/support/person_ops_journal.json"));

  EXPECT_EQ(scopeCalendarIDs({"abc", "fake|x"}, CalendarProviderKind::eventkit),
            (std::vector<std::string>{"eventkit|abc", "fake|x"}));
  EXPECT_EQ(scopeCalendarIDs({"abc"}, CalendarProviderKind::fake), (std::vector<std::string>{"fake|abc"}));
  EXPECT_EQ(hexDigest({0x00, 0xab, 0x0f}), "00ab0f");

  const Date t = Date::fromReferenceSeconds(5);
  EXPECT_TRUE(datedTitlePrecedes({t, "B"}, {t, "a"}));
  EXPECT_FALSE(datedTitlePrecedes({t, "a"}, {t, "a"}));
  EXPECT_TRUE(datedTitlePrecedes({t, "z"}, {t.adding(1), "a"}));
}

}  // namespace
}  // namespace tessary::app
