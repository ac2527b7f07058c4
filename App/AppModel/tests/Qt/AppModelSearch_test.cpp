#include <qcoro/qcorotimer.h>

#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

using namespace std::chrono_literals;

// A search that takes a while and then publishes what it found for the
// query, but only while it is still the active run.
struct ScriptedSearch {
  std::vector<std::string> started;
  AppModel* model = nullptr;

  std::function<QCoro::Task<>(std::string, std::string, std::stop_token)> seam() {
    return [this](std::string query, std::string id, std::stop_token stop) -> QCoro::Task<> {
      started.push_back(query);
      AppModel::SearchRun loading;
      loading.query = query;
      loading.phase.kind = AppModel::SearchRun::Phase::Kind::loading;
      if (model->activeSearchID() == id) {
        model->setSearchActive(true);
        model->setSearchRun(loading);
      }
      co_await QCoro::sleepFor(50ms);
      if (stop.stop_requested() || model->activeSearchID() != id) co_return;
      model->setSearchHits({Vault::PersonHit{.nodeID = "n1", .name = "Ann"}, Vault::PersonHit{.nodeID = "n2"}},
                           {Vault::SearchHit{.text = query, .docID = "d1", .segmentID = "s1",
                                             .kind = DocumentKind::dictation}});
      auto done = loading;
      done.phase = {AppModel::SearchRun::Phase::Kind::results, false, ""};
      model->setSearchRun(done);
    };
  }
};

class SearchModel : public ModelFixture {
 protected:
  AppModel& makeSearchModel(ScriptedSearch& search) {
    auto env = environment();
    env.seams.runSearch = search.seam();
    auto& model = makeModel(std::move(env));
    search.model = &model;
    waitForStartUp();
    return model;
  }
};

TEST_F(SearchModel, QuickQueriesRunOnlyTheLastAndClearingSilencesARun) {
  ScriptedSearch search;
  auto& model = makeSearchModel(search);

  model.beginSearch("a");
  model.beginSearch("ab");
  model.beginSearch("abc");
  auto finished = model.searchFinished();
  ASSERT_TRUE(spinUntil([&] { return finished.isReady(); }));
  EXPECT_EQ(search.started, (std::vector<std::string>{"a", "abc"}))
      << "the first had started; the middle one found itself superseded";
  EXPECT_EQ(model.searchRun().query, "abc");
  EXPECT_EQ(model.searchHits().at(0).text, "abc");

  model.beginSearch("late");
  model.clearSearch();
  settle();
  EXPECT_EQ(model.searchRun().phase.kind, AppModel::SearchRun::Phase::Kind::idle);
  EXPECT_TRUE(model.searchHits().empty());
  EXPECT_FALSE(model.searchActive());
}

TEST_F(SearchModel, SelectionMovesWithinTheCombinedListAndOpensTheRow) {
  ScriptedSearch search;
  auto& model = makeSearchModel(search);
  EXPECT_FALSE(model.moveSearchSelection(1)) << "no results: the key goes elsewhere";

  auto run = model.search("budget");
  ASSERT_TRUE(spinUntil([&] { return run.isReady(); }));
  const auto results = model.searchResults();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].id(), "person:n1");
  EXPECT_EQ(results[1].id(), "person:n2");
  EXPECT_TRUE(model.moveSearchSelection(-1));
  EXPECT_EQ(model.searchSelection(), 0);
  EXPECT_TRUE(model.moveSearchSelection(5));
  EXPECT_EQ(model.searchSelection(), 2);

  model.openSelectedSearchResult();
  EXPECT_FALSE(model.searchActive());
  ASSERT_TRUE(routes_.pending());
  EXPECT_EQ(routes_.pending()->destination,
            lifecycle::RouteDestination(lifecycle::CitationRoute{Screen::dictations, "d1", "s1"}));
}

}  // namespace
}  // namespace tessary::app::testing
