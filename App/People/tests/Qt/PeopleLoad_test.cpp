#include "App/People/Qt/PeopleLoad.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include "App/AppModel/Model/CommitmentMapping.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {
namespace {

namespace fs = std::filesystem;

TEST(PeopleLoad, PublishesFromARealGraphAndKeepsTheListOnAFailedRead) {
  const fs::path dir = fs::temp_directory_path() / ("pload-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto index = std::make_shared<IndexDatabase>(dir / "index.sqlite");
  index->createPerson(Node{NodeID("node_ana"), "Ana", NodePayload(Person{}), Confidence::certain,
                           NodeStatus::confirmed, Date{}, Date{}});
  std::vector<Vault::Person> published;
  std::optional<std::string> problem;
  PeopleLoadHost host;
  host.index = index;
  host.context = [] {
    DossierContext ctx;
    ctx.userName = "Sam";
    ctx.userAliases = userAliases("Sam");
    ctx.dayLabel = [](Date) { return std::string("day"); };
    return ctx;
  };
  host.publish = [&](std::vector<Vault::Person> people) { published = std::move(people); };
  host.setPeopleProblem = [&](std::optional<std::string> p) { problem = std::move(p); };
  PeopleLoad load(host);
  EXPECT_TRUE(QCoro::waitFor(load.loadPeople()));
  ASSERT_EQ(published.size(), 1u);
  const auto id = published[0].id;
  IndexDatabase::setFaultInjector([](std::string_view step, const fs::path&) {
    if (step == "peopleRead") throw std::runtime_error("broken");
  });
  EXPECT_FALSE(QCoro::waitFor(load.loadPeople()));
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(problem,
            "Your people couldn’t be read, so this is the last version Tessary could load. Nothing was changed.");
  EXPECT_EQ(published.size(), 1u);
  EXPECT_TRUE(QCoro::waitFor(load.loadPeople()));
  EXPECT_FALSE(problem);
  EXPECT_EQ(published[0].id, id);
  index.reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tessary::app
