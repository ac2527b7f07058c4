// A temporary support folder and vault with a real index database file, and
// an environment whose row helpers are small stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <memory>

#include "App/AppModel/Qt/AppModel.h"
#include "App/DocumentOperations/AppStores.h"
#include "Core/Files/AtomicFile.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app::testing {

namespace fs = std::filesystem;

class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tessary-appmodel-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "xdg");
    ::setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    // The library is a throwaway vault: index, Markdown files and support folder inside it.
    ASSERT_TRUE(docops::AppStores::setUpScratchVault(root_ / "vault"));
    index_ = docops::AppStores::index();
  }
  void TearDown() override {
    IndexDatabase::clearFaultInjector();
    model_.reset();
    index_.reset();
    fs::remove_all(root_);
  }

  AppModelEnvironment environment(std::vector<std::string> arguments = {}) {
    AppModelEnvironment env;
    env.supportDirectory = support();
    env.vaultRoot = root_ / "vault";
    env.index = index_;
    env.systemFullName = "Ada Lovelace";
    env.arguments = std::move(arguments);
    return env;
  }

  AppModel& makeModel(AppModelEnvironment env) {
    model_ = std::make_unique<AppModel>(std::move(env), routes_);
    return *model_;
  }

  // Runs the event loop until `done` holds (or 10 s pass).
 public:
  static bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }

  // Lets pending work finish when the test expects nothing to change.
  static void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  void waitForStartUp() { ASSERT_TRUE(spinUntil([&] { return model_->startUpLoadFinished(); })); }

  Document addDocument(const std::string& id, DocumentKind kind, double createdAtUnix, std::string title,
                       std::vector<std::pair<std::string, std::string>> lines = {}) {
    Document doc{DocumentID(id), kind, CaptureSource::live, std::move(title), {}, 61.6,
                 Date::fromUnixSeconds(createdAtUnix), Date::fromUnixSeconds(createdAtUnix), "hash"};
    index_->upsert(doc);
    std::vector<Segment> segments;
    std::int64_t idx = 0;
    for (auto& [speaker, text] : lines)
      segments.push_back(Segment{.id = SegmentID(id + "-s" + std::to_string(idx)), .documentID = DocumentID(id),
                                 .idx = idx, .speaker = speaker, .tsStart = double(idx), .text = text}),
          ++idx;
    if (!segments.empty()) index_->insert(segments);
    return doc;
  }

  fs::path support() const { return root_ / "vault" / "support"; }
  void put(std::string_view name, std::string_view bytes) {
    files::createDirectories(support());
    files::writeFileAtomically(support() / name, bytes);
  }

  fs::path root_;
  std::shared_ptr<IndexDatabase> index_;
  lifecycle::AppRoutes routes_;
  std::unique_ptr<AppModel> model_;
};

}  // namespace tessary::app::testing
