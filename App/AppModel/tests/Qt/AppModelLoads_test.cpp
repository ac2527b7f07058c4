#include <condition_variable>
#include <mutex>

#include "Core/Runtime/Clock.h"

#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

using K = LibraryReadState::Kind;

template <class T>
bool finished(const QCoro::Task<T>& task) {
  return task.isReady();
}

TEST_F(ModelFixture, LoadsBuildRowsNewestFirstWithStableIdsAndRenamedTitles) {
  addDocument("doc_a", DocumentKind::meeting, 1000, "Standup", {{"Ann", "hi"}, {"Bo", "yo"}, {"Ann", "ok"}});
  addDocument("doc_b", DocumentKind::meeting, 2000, "Planning");
  addDocument("doc_c", DocumentKind::meeting, 1000, "Retro");
  addDocument("doc_t", DocumentKind::importedFile, 1500, "Interview");
  put("title_overrides.json", R"json({"doc_c":"Retro (renamed)"})json");
  index_->upsert(Node{NodeID("n1"), "send the notes", NodePayload(Commitment{"send the notes", "Ann", "Bo"}), Confidence(0.9),
                      NodeStatus::confirmed, Date{}, Date{}});
  index_->insertProvenanceIfAbsent(Provenance{"p1", "n1", Provenance::RefKind::node, SegmentID("doc_a-s1")});
  auto& model = makeModel(environment());
  waitForStartUp();

  ASSERT_EQ(model.meetings().size(), 3u);
  std::vector<std::string> titles;
  for (const auto& m : model.meetings()) titles.push_back(m.title);
  // Newest first; doc_a and doc_c share a second and keep the index's order.
  std::vector<std::string> expected = {"Planning"};
  std::vector<std::string> sameSecond;
  for (const auto& id : index_->allDocumentIDsStrict())
    if (id.rawValue() == "doc_a") sameSecond.push_back("Standup");
    else if (id.rawValue() == "doc_c") sameSecond.push_back("Retro (renamed)");
  expected.insert(expected.end(), sameSecond.begin(), sameSecond.end());
  EXPECT_EQ(titles, expected);

  const auto& standup = *std::find_if(model.meetings().begin(), model.meetings().end(),
                                      [](const auto& m) { return m.docID == "doc_a"; });
  EXPECT_EQ(standup.speakers, 2);
  EXPECT_EQ(standup.duration, "1:02");
  EXPECT_EQ(standup.transcript.size(), 3u);
  ASSERT_EQ(standup.actions.size(), 1u) << "the commitment cited in this meeting";
  EXPECT_EQ(standup.actions[0].text, "send the notes");
  for (const auto& m : model.meetings())
    if (m.docID != "doc_a") EXPECT_TRUE(m.actions.empty());
  EXPECT_EQ(standup.origin, Vault::Origin::real);
  ASSERT_EQ(model.transcripts().size(), 1u);
  EXPECT_EQ(model.transcripts()[0].importedAt, Date::fromUnixSeconds(1500));
  EXPECT_TRUE(model.dictations().empty());
  EXPECT_EQ(model.libraryRead(Library::dictations).kind, K::loaded);

  auto rowIDs = [&] {
    std::map<std::string, std::string> ids;
    for (const auto& m : model.meetings()) ids[*m.docID] = m.id;
    return ids;
  };
  const auto idsBefore = rowIDs();
  const auto generation = model.libraryGeneration();
  auto reload = model.loadMeetings();
  ASSERT_TRUE(spinUntil([&] { return finished(reload); }));
  EXPECT_EQ(rowIDs(), idsBefore) << "a reload keeps every row's id";
  EXPECT_EQ(model.libraryGeneration(), generation + 1);
  EXPECT_EQ(model.librarySignature(), std::to_string(generation + 1) + "-false-1-0-3");

  put("title_overrides.json", "oops");
  model.reloadTitleOverrides();
  EXPECT_EQ(model.problem(AppModel::Problem::calendarStore),
            "Your renamed titles couldn’t be read, so renaming is paused.");
  auto again = model.loadMeetings();
  ASSERT_TRUE(spinUntil([&] { return finished(again); }));
  EXPECT_TRUE(std::any_of(model.meetings().begin(), model.meetings().end(),
                          [](const auto& m) { return m.title == "Retro"; }));
}

TEST_F(ModelFixture, AnOvertakenLoadNeitherPublishesNorChangesTheState) {
  addDocument("doc_a", DocumentKind::meeting, 1000, "First");
  // The first load is held in its first document's read, away from the
  // index's lock, until the second load has finished.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  int reads = 0;
  auto env = environment();
  env.rows.latestSummary = [&](const std::vector<Output>&) {
    std::unique_lock lock(mutex);
    if (++reads == 1) released.wait(lock, [&] { return release; });
    return LatestSummary{};
  };
  auto& model = makeModel(std::move(env));
  ASSERT_TRUE(spinUntil([&] { std::lock_guard l(mutex); return reads == 1; })) << "the start-up load is held";
  int readStateChanges = 0;
  QObject::connect(&model, &AppModel::libraryReadsChanged, [&] { ++readStateChanges; });

  addDocument("doc_b", DocumentKind::meeting, 2000, "Second");
  auto second = model.loadMeetings();
  EXPECT_EQ(readStateChanges, 0) << "a begin while loading publishes nothing";
  ASSERT_TRUE(spinUntil([&] { return finished(second); }));
  ASSERT_EQ(model.meetings().size(), 2u);
  const auto generation = model.libraryGeneration();
  EXPECT_EQ(model.libraryRead(Library::meetings).kind, K::loaded);

  index_->deleteDocument(DocumentID("doc_b"));
  {
    std::lock_guard l(mutex);
    release = true;
  }
  released.notify_all();
  waitForStartUp();
  EXPECT_EQ(model.meetings().size(), 2u) << "the overtaken load does not publish";
  EXPECT_EQ(model.libraryGeneration(), generation);
  EXPECT_EQ(model.libraryRead(Library::meetings).kind, K::loaded);
}

TEST_F(ModelFixture, AFailedReadKeepsThePreviousListAndShowsWhy) {
  addDocument("doc_a", DocumentKind::dictation, 1000, "Note", {{"", "buy milk"}, {"", " and bread "}});
  auto& model = makeModel(environment());
  waitForStartUp();
  ASSERT_EQ(model.dictations().size(), 1u);
  EXPECT_EQ(model.dictations()[0].raw, "buy milk  and bread") << "joined with one space, trimmed only at the ends";

  IndexDatabase::setFaultInjector([](std::string_view step, const fs::path&) {
    if (step == "documentRead") throw std::runtime_error("database is locked");
  });
  auto load = model.loadDictations();
  ASSERT_TRUE(spinUntil([&] { return finished(load); }));
  EXPECT_EQ(model.dictations().size(), 1u);
  EXPECT_EQ(model.libraryRead(Library::dictations), (LibraryReadState{K::failed, "database is locked"}));
}

TEST_F(ModelFixture, RecentRecordingsCountTheLastDay) {
  const double now = Clock::current()->wallNow().unixSeconds();
  addDocument("doc_new", DocumentKind::dictation, now - 23 * 3600, "new");
  addDocument("doc_old", DocumentKind::meeting, now - 25 * 3600, "old");
  auto& model = makeModel(environment());
  waitForStartUp();
  auto review = model.loadReview();
  ASSERT_TRUE(spinUntil([&] { return finished(review); }));
  EXPECT_EQ(model.recentRecordings(), 1);
}

}  // namespace
}  // namespace tessary::app::testing
