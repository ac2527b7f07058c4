#include "App/Models/ModelDownloads.h"

#include "App/MeetingLifecycle/RequiredModelsGate.h"
#include "App/Models/SupersededFolders.h"
#include "ModelsTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tessary::models {
namespace {

using Case = DownloadState::Case;

struct Recorder {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<Case> states;
  void line(const std::string& l) {
    std::lock_guard lock(mutex);
    lines.push_back(l);
  }
  bool has(const std::string& l) {
    std::lock_guard lock(mutex);
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
};

void waitFor(const std::optional<Task<void>>& task) {
  if (task) task->wait();
}

TEST(RequiredModelsDownload, WithEverythingPresentItIsDoneAtOnce) {
  testing::ModelRoots roots;
  roots.makeAllReady();
  auto download = std::make_shared<RequiredModelsDownload>(std::make_shared<ModelUpdate>());
  Recorder recorder;
  download->log = [&](const std::string& l) { recorder.line(l); };
  int ready = 0;
  download->onReady = [&] { ++ready; };
  download->start();
  EXPECT_EQ(download->state().kind, Case::done);
  EXPECT_TRUE(recorder.lines.empty());
  EXPECT_EQ(ready, 0);
  EXPECT_TRUE(lifecycle::requiredModelsConfirmed());
}

TEST(RequiredModelsDownload, DownloadsWhatIsMissingOnceAndRunsOnReady) {
  testing::ModelRoots roots;
  roots.makeReady(Asset::languageModel());
  auto download = std::make_shared<RequiredModelsDownload>(std::make_shared<ModelUpdate>());
  Recorder recorder;
  download->log = [&](const std::string& l) { recorder.line(l); };
  std::atomic<int> ready = 0;
  download->onReady = [&] { ++ready; };
  download->start();
  download->start();  // a second start while downloading does nothing
  waitFor(download->task());
  EXPECT_EQ(download->state().kind, Case::done);
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(recorder.has("required models: download started (speech model, speaker separation, search model)"));
  EXPECT_TRUE(recorder.has("required models: all present"));
  EXPECT_EQ(roots.fetched.size(), 3u);

  testing::ModelRoots failing;
  failing.failing["search model"] = "the system did not provide the search model";
  auto second = std::make_shared<RequiredModelsDownload>(std::make_shared<ModelUpdate>());
  second->log = [&](const std::string& l) { recorder.line(l); };
  second->start();
  waitFor(second->task());
  EXPECT_EQ(second->state().kind, Case::failed);
  EXPECT_TRUE(recorder.has("required models: download did not finish (the system did not provide the search model)"));
}

TEST(ModelUpdate, IsDueOnlyForAFinishedFirstRunWithTheOldLayout) {
  testing::ModelRoots roots;
  const auto latin = Asset::speech(NemotronVariant(NemotronVariant::Bucket::latin, 560));
  EXPECT_FALSE(ModelUpdate::isDue("en"));  // nothing old on disk: a plain download instead
  roots.makeReady(latin);
  EXPECT_TRUE(ModelUpdate::isDue("en"));
  roots.firstRunPending = true;
  EXPECT_FALSE(ModelUpdate::isDue("en"));
  roots.firstRunPending = false;
  const auto old = roots.root() / "mlx";
  std::filesystem::create_directories(old);
  roots.superseded = {old};
  EXPECT_TRUE(ModelUpdate::isDue("ja"));
  roots.makeAllReady();
  EXPECT_FALSE(ModelUpdate::isDue("en"));
}

TEST(ModelUpdate, FetchesTheSpeechModelFirstThenDeletesTheOldFolders) {
  testing::ModelRoots roots;
  const auto old = roots.root() / "mlx";
  std::filesystem::create_directories(old);
  std::ofstream(old / "weights") << std::string(1000, 'x');
  roots.superseded = {old};
  auto update = std::make_shared<ModelUpdate>();
  Recorder recorder;
  update->log = [&](const std::string& l) { recorder.line(l); };
  std::atomic<int> speechReady = 0, secondAction = 0;
  std::vector<std::string> fetchedAtSpeechReady;
  update->start("de", [&] {
    ++speechReady;
    fetchedAtSpeechReady = roots.fetched;
  });
  update->start("de", [&] { ++secondAction; });
  waitFor(update->task());
  EXPECT_EQ(update->state().kind, Case::done);
  EXPECT_EQ(speechReady, 1);
  EXPECT_EQ(secondAction, 0);
  EXPECT_EQ(fetchedAtSpeechReady, std::vector<std::string>{"speech model"});
  EXPECT_TRUE(recorder.has("model update: speech model ready"));
  EXPECT_TRUE(recorder.has("model update: done; previous models deleted (0.0 GB freed)"));
  EXPECT_FALSE(std::filesystem::exists(old));
}

TEST(RequiredModelsDownload, FollowsADueUpdateAndMirrorsItsFailure) {
  testing::ModelRoots roots;
  roots.makeReady(Asset::speech(NemotronVariant(NemotronVariant::Bucket::latin, 560)));
  roots.failing["language model"] = "disk full";
  auto update = std::make_shared<ModelUpdate>();
  auto download = std::make_shared<RequiredModelsDownload>(update);
  Recorder recorder;
  download->log = [&](const std::string& l) { recorder.line(l); };
  download->start();
  waitFor(update->task());
  EXPECT_EQ(download->state().kind, Case::failed);
  EXPECT_TRUE(recorder.lines.empty());  // no "download started" line of its own
}

}  // namespace
}  // namespace tessary::models
