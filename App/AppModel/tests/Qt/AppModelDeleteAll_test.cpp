#include <sqlite3.h>

#include "App/AppModel/Model/LibraryErasure.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "App/MeetingLifecycle/AudioOwner.h"
#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

std::string bytesOf(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return {};
  return files::readFile(p);
}

// The refusal sentences come from the document operations' claim.
std::string sentence(std::optional<std::string> text) { return text.value_or(""); }

class DeleteAll : public ModelFixture {
 protected:
  static std::optional<std::string> run(AppModel& model) {
    auto task = model.deleteAllData();
    EXPECT_TRUE(spinUntil([&] { return task.isReady(); }));
    return QCoro::waitFor(task);
  }

  void populate() {
    addDocument("doc_m", DocumentKind::meeting, 1000, "Quokka meeting", {{"Ann", "the zanzibarquokka plan"}});
    addDocument("doc_d", DocumentKind::dictation, 1100, "Note", {{"", "zanzibarquokka again"}});
    for (const char* name : {"vocabulary.json", "templates.json", "person_notes.json", "title_overrides.json",
                             "accepted_actions.json", "event_notes.json", "review_seen.txt"})
      put(name, "{}");
    fs::create_directories(support() / "audio" / "doc_m");
    files::writeFileAtomically(support() / "audio" / "doc_m" / "you.wav", "RIFF");
    fs::create_directories(root_ / "vault" / "notes");
    files::writeFileAtomically(root_ / "vault" / "notes" / "doc_m.md", "zanzibarquokka");
    fs::create_directories(support() / "models" / "gemma");
    files::writeFileAtomically(support() / "models" / "gemma" / "weights.bin", "w");
  }
};

TEST_F(DeleteAll, APopulatedLibraryIsEmptiedAndTheModelsStay) {
  populate();
  auto& model = makeModel(environment());
  waitForStartUp();
  ASSERT_EQ(model.meetings().size(), 1u);
  ASSERT_EQ(model.titleOverrides().size(), 0u);
  model.setPendingChatHandoff(RecallHandoff{.question = "q"});
  const auto erasure = docops::VaultWriters::shared().erasure();

  EXPECT_EQ(run(model), std::nullopt);
  EXPECT_FALSE(model.dataOperation());
  EXPECT_FALSE(lifecycle::AudioOwner::shared().held()) << "the claim is released";
  EXPECT_EQ(docops::VaultWriters::shared().erasure(), erasure + 1);
  EXPECT_TRUE(model.meetings().empty());
  EXPECT_TRUE(model.dictations().empty());
  EXPECT_FALSE(model.pendingChatHandoff());
  for (const char* gone : {"vocabulary.json", "templates.json", "person_notes.json", "title_overrides.json",
                           "accepted_actions.json", "event_notes.json", "review_seen.txt", "audio"})
    EXPECT_FALSE(fs::exists(support() / gone)) << gone;
  EXPECT_FALSE(fs::exists(root_ / "vault" / "notes"));
  EXPECT_FALSE(fs::exists(support() / kEraseMarker));
  EXPECT_EQ(bytesOf(support() / "pending_index.json"), "[]");
  EXPECT_TRUE(fs::exists(support() / "models" / "gemma" / "weights.bin"));

  // No deleted word is left in the database file, its search index or its log.
  EXPECT_EQ(bytesOf(index_->path()).find("zanzibarquokka"), std::string::npos);
  EXPECT_EQ(bytesOf(index_->path() + "-wal").find("zanzibarquokka"), std::string::npos);

  EXPECT_EQ(run(model), std::nullopt) << "a second run finds nothing and says nothing";
}

TEST_F(DeleteAll, ItemsOutsideTheLibraryAndFailedRemovalsStayAndAreNamed) {
  populate();
  const fs::path outside = root_ / "elsewhere";
  fs::create_directories(outside);
  files::writeFileAtomically(outside / "keep.wav", "x");
  fs::remove_all(support() / "audio");
  fs::create_directory_symlink(outside, support() / "audio");
  auto& model = makeModel(environment());
  waitForStartUp();
  ASSERT_FALSE(model.titleOverridesUnreadable());
  model.erasureFaultHook = [](std::string_view step, const fs::path& p) {
    if (step == "remove" && p.filename() == "title_overrides.json") throw std::runtime_error("busy");
  };
  const auto result = run(model);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result,
            "Everything else was deleted, but these are still on this computer: audio (stored outside the Tessary "
            "library folder, so it was left alone), renamed titles. Choose “Delete all my data” again to finish — if "
            "they remain, quit Tessary, reopen it, and try once more.");
  EXPECT_TRUE(fs::exists(outside / "keep.wav"));
  EXPECT_TRUE(fs::exists(support() / "title_overrides.json"));
  EXPECT_FALSE(fs::exists(support() / "accepted_actions.json"));
}

TEST_F(DeleteAll, AFailedIndexWipeKeepsEveryFile) {
  populate();
  auto& model = makeModel(environment());
  waitForStartUp();
  // Another connection holds the database: the wipe cannot start.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(index_->path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto result = run(model);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rfind("Nothing was deleted (", 0), 0u) << *result;
  EXPECT_NE(result->find("). Your data is unchanged — please try again."), std::string::npos);
  EXPECT_TRUE(fs::exists(support() / "templates.json"));
  EXPECT_TRUE(fs::exists(root_ / "vault" / "notes" / "doc_m.md"));
  EXPECT_FALSE(fs::exists(support() / kEraseMarker));
  EXPECT_EQ(model.meetings().size(), 1u);
}

TEST_F(DeleteAll, ClaimRefusalsChangeNothing) {
  populate();
  auto& model = makeModel(environment());
  waitForStartUp();
  auto mic = lifecycle::AudioOwner::shared().acquire(lifecycle::AudioOwner::Holder::exporting);
  ASSERT_TRUE(mic);
  EXPECT_EQ(sentence(run(model)), "Tessary is exporting all your data — finish or cancel that first.");
  lifecycle::AudioOwner::shared().release(*mic);
  EXPECT_FALSE(model.dataOperation());
  EXPECT_TRUE(fs::exists(support() / "templates.json"));

  {
    docops::WriterTicket ticket("saving a reformatted dictation");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(sentence(run(model)),
              "Tessary is still saving a reformatted dictation. Wait for it to finish, then try again.");
  }
  EXPECT_EQ(model.meetings().size(), 1u);
}

TEST_F(DeleteAll, AnUnfinishedEraseIsReportedAtTheNextStart) {
  put(std::string(kEraseMarker), "");
  auto& model = makeModel(environment());
  EXPECT_EQ(model.problem(AppModel::Problem::indexing), std::string(kEraseUnfinished));
  waitForStartUp();
}

}  // namespace
}  // namespace tessary::app::testing

namespace tessary::app::testing {
namespace {

TEST_F(ModelFixture, ExportHoldsTheLibraryWhileItRunsAndAlwaysGivesItBack) {
  auto env = environment();
  env.seams.loadTemplates = [] { return StoreLoad<std::vector<Vault::SummaryTemplate>>{{}, true, "unreadable"}; };
  auto& blocked = makeModel(std::move(env));
  waitForStartUp();
  bool ran = false;
  auto refused = blocked.exportAllData([&](AppModel::ExportSetup) -> QCoro::Task<> {
    ran = true;
    co_return;
  });
  ASSERT_TRUE(spinUntil([&] { return refused.isReady(); }));
  EXPECT_EQ(QCoro::waitFor(refused),
            "Tessary can’t read part of your setup, so an export could be incomplete. Resolve the warning in Settings "
            "first.");
  EXPECT_FALSE(ran);
  EXPECT_FALSE(blocked.dataOperation());

  auto& model = makeModel(environment());
  waitForStartUp();
  std::optional<DataOperation> during;
  std::optional<std::string> appVersion;
  auto exported = model.exportAllData([&](AppModel::ExportSetup setup) -> QCoro::Task<> {
    during = model.dataOperation();
    appVersion = setup.appVersion;
    throw std::runtime_error("disk full");
    co_return;
  });
  ASSERT_TRUE(spinUntil([&] { return exported.isReady(); }));
  EXPECT_EQ(QCoro::waitFor(exported), std::nullopt);
  EXPECT_EQ(during, DataOperation::exporting);
  EXPECT_EQ(appVersion, "unknown");
  EXPECT_FALSE(model.dataOperation());
  EXPECT_FALSE(lifecycle::AudioOwner::shared().held());
}

}  // namespace
}  // namespace tessary::app::testing
