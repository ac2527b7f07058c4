#include "App/Models/DownloadMissing.h"

#include "ModelsTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tessary::models {
namespace {

struct Sink {
  std::mutex mutex;
  std::vector<double> values;
  std::function<void(double)> function() {
    return [this](double v) {
      std::lock_guard lock(mutex);
      values.push_back(v);
    };
  }
};

TEST(DownloadMissing, NothingMissingFetchesNothingAndSendsNothing) {
  testing::ModelRoots roots;
  roots.makeAllReady();
  Sink sink;
  downloadMissing("en", false, {}, sink.function());
  EXPECT_TRUE(roots.fetched.empty());
  EXPECT_TRUE(sink.values.empty());
}

TEST(DownloadMissing, WeighsProgressBySizeAndPutsTheDictationSpeechModelFirst) {
  testing::ModelRoots roots;
  roots.makeReady(Asset::speakerSeparation());
  roots.makeReady(Asset::searchModel());
  Sink sink;
  std::vector<std::string> after;
  downloadMissing("de", true, [&](const Asset& a) { after.push_back(a.description()); }, sink.function());
  EXPECT_EQ(roots.fetched, (std::vector<std::string>{"speech model", "language model"}));
  EXPECT_EQ(after, roots.fetched);
  const double total = 3.7 + 1.17;
  ASSERT_EQ(sink.values.size(), 6u);
  EXPECT_NEAR(sink.values[0], 0.5 * 1.17 / total, 1e-9);
  EXPECT_NEAR(sink.values[2], 1.17 / total, 1e-9);  // the step's own value
  EXPECT_NEAR(sink.values[3], (1.17 + 0.5 * 3.7) / total, 1e-9);
  EXPECT_DOUBLE_EQ(sink.values.back(), 1.0);
  EXPECT_TRUE(requiredReadiness().missingRequirements().empty());

  testing::ModelRoots tableOrder;
  downloadMissing("de", false, {}, {});
  EXPECT_EQ(tableOrder.fetched,
            (std::vector<std::string>{"language model", "speech model", "speaker separation", "search model"}));
}

TEST(DownloadMissing, StopsAtTheFirstFailureAndReportsWhatIsStillMissing) {
  testing::ModelRoots roots;
  roots.failing["language model"] = "the first load failed";
  EXPECT_THROW(
      {
        try {
          downloadMissing("en", false, {}, {});
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "the first load failed");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(roots.fetched, std::vector<std::string>{"language model"});

  testing::ModelRoots unprepared;
  unprepared.unpreparable.insert("speaker separation");
  try {
    downloadMissing("en", false, {}, {});
    FAIL() << "expected Incomplete";
  } catch (const Incomplete& e) {
    EXPECT_STREQ(e.what(), "Still missing: speaker separation");
  }
}

TEST(DownloadMissing, ASecondCallerJoinsTheRunningRun) {
  testing::ModelRoots roots;
  std::atomic<bool> entered = false, release = false;
  roots.duringFetch = [&] {
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  Sink first, second;
  std::thread a([&] { downloadMissing("en", false, {}, first.function()); });
  while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread b([&] { downloadMissing("en", false, {}, second.function()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  a.join();
  b.join();
  EXPECT_EQ(roots.fetched.size(), 4u);  // each asset once
  EXPECT_FALSE(second.values.empty());
  EXPECT_DOUBLE_EQ(second.values.back(), 1.0);
}

}  // namespace
}  // namespace tessary::models
