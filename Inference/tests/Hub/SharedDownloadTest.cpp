#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Task.h"
#include "HubTestSupport.h"
#include "Inference/Hub/SharedDownload.h"

namespace tessary::inference {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::Gate;
using testing::Heard;

class SharedDownloadTest : public ::testing::Test {
 protected:
  SharedDownload download;
  std::atomic<int> operations{0};
};

TEST_F(SharedDownloadTest, RequestsJoinOneOperationAndHearItsProgress) {
  Gate release;
  auto operation = [&](const DownloadProgress& report) {
    ++operations;
    release.wait();
    report(0.5);
    report(1.0);
    return fs::path("/models/one");
  };
  Heard first, second;
  auto a = spawn([&] { return download.run(first.listener(), operation); });
  ASSERT_TRUE(eventually([&] { return operations == 1; }));
  auto b = spawn([&] { return download.run(second.listener(), operation); });
  ASSERT_TRUE(eventually([&] { return download.waitingRequests() == 2; }));
  release.open();

  EXPECT_EQ(a.get(), fs::path("/models/one"));
  EXPECT_EQ(b.get(), fs::path("/models/one"));
  EXPECT_EQ(operations, 1);
  EXPECT_EQ(first.fractions(), (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(second.fractions(), (std::vector<double>{0.5, 1.0}));
  EXPECT_FALSE(download.isDownloading());

  // Finished downloads are not remembered: the next request runs the operation again.
  release.open();
  EXPECT_EQ(download.run({}, operation), fs::path("/models/one"));
  EXPECT_EQ(operations, 2);
}

TEST_F(SharedDownloadTest, LateJoinerHearsOnlyLaterFractions) {
  Gate release;
  Heard first, second;
  auto operation = [&](const DownloadProgress& report) {
    report(0.25);
    release.wait();
    report(0.75);
    return fs::path("/models/two");
  };
  auto a = spawn([&] { return download.run(first.listener(), operation); });
  ASSERT_TRUE(eventually([&] { return first.fractions().size() == 1; }));
  auto b = spawn([&] { return download.run(second.listener(), operation); });
  ASSERT_TRUE(eventually([&] { return download.waitingRequests() == 2; }));
  release.open();
  a.get();
  b.get();
  EXPECT_EQ(first.fractions(), (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(second.fractions(), (std::vector<double>{0.75}));
}

TEST_F(SharedDownloadTest, EveryRequesterGetsTheSameErrorAndTheNextRequestStartsAgain) {
  Gate release;
  auto failing = [&](const DownloadProgress&) -> fs::path {
    ++operations;
    release.wait();
    throw std::runtime_error("hub unreachable");
  };
  std::atomic<const void*> seen[2] = {nullptr, nullptr};
  auto request = [&](int i) {
    return spawn([&, i] {
      try {
        download.run({}, failing);
      } catch (const std::runtime_error& error) {
        seen[i] = &error;
      }
    });
  };
  auto a = request(0);
  ASSERT_TRUE(eventually([&] { return operations == 1; }));
  auto b = request(1);
  ASSERT_TRUE(eventually([&] { return download.waitingRequests() == 2; }));
  release.open();
  a.get();
  b.get();
  ASSERT_NE(seen[0].load(), nullptr);
  EXPECT_EQ(seen[0].load(), seen[1].load());  // one error object, rethrown to both
  EXPECT_THROW(download.run({}, failing), std::runtime_error);
  EXPECT_EQ(operations, 2);
}

TEST_F(SharedDownloadTest, ProgressArrivesInReportOrder) {
  constexpr int steps = 2000;
  Heard heard;
  download.run(heard.listener(), [](const DownloadProgress& report) {
    for (int i = 1; i <= steps; ++i) report(static_cast<double>(i) / steps);
    return fs::path("/m");
  });
  const std::vector<double> fractions = heard.fractions();
  ASSERT_EQ(fractions.size(), static_cast<size_t>(steps));
  for (int i = 0; i < steps; ++i) EXPECT_EQ(fractions[i], static_cast<double>(i + 1) / steps) << i;
}

TEST_F(SharedDownloadTest, ProgressOfAnEndedDownloadNeverReachesTheNextOne) {
  Gate firstListenerGoesOn, secondOperationGoesOn;
  std::atomic<bool> firstEnded{false}, secondStarted{false};
  std::vector<double> heardFirst;  // touched only by the delivery of the first download
  Heard heardSecond;
  auto slowFirstListener = [&](double fraction) {
    if (heardFirst.empty()) firstListenerGoesOn.wait();
    heardFirst.push_back(fraction);
  };
  auto a = spawn([&] {
    return download.run(slowFirstListener, [&](const DownloadProgress& report) {
      report(0.1);
      report(0.2);
      firstEnded = true;
      return fs::path("/first");
    });
  });
  // The first operation has ended while its fractions still wait for delivery.
  ASSERT_TRUE(eventually([&] { return firstEnded && !download.isDownloading(); }));
  auto b = spawn([&] {
    return download.run(heardSecond.listener(), [&](const DownloadProgress& report) {
      secondStarted = true;
      secondOperationGoesOn.wait();
      report(0.9);
      return fs::path("/second");
    });
  });
  ASSERT_TRUE(eventually([&] { return secondStarted.load(); }));
  firstListenerGoesOn.open();
  EXPECT_EQ(a.get(), fs::path("/first"));
  EXPECT_EQ(heardFirst, (std::vector<double>{0.1, 0.2}));
  EXPECT_TRUE(heardSecond.fractions().empty());
  secondOperationGoesOn.open();
  EXPECT_EQ(b.get(), fs::path("/second"));
  EXPECT_EQ(heardSecond.fractions(), (std::vector<double>{0.9}));
}

TEST_F(SharedDownloadTest, CancelledRequesterLeavesWhileTheDownloadGoesOn) {
  Gate release;
  std::atomic<bool> started{false};
  Heard starter, joiner;
  auto operation = [&](const DownloadProgress& report) {
    started = true;
    report(0.3);
    release.wait();
    report(0.6);
    return fs::path("/kept");
  };
  auto a = spawn([&] { return download.run(starter.listener(), operation); });
  ASSERT_TRUE(eventually([&] { return starter.fractions().size() == 1; }));
  auto b = spawn([&] { return download.run(joiner.listener(), operation); });
  ASSERT_TRUE(eventually([&] { return download.waitingRequests() == 2; }));

  a.cancel();  // the requester that started the download gives up
  try {
    a.get();
    FAIL() << "expected the cancelled error";
  } catch (const TessaryError& error) {
    EXPECT_TRUE(error.isCancelled());
  }
  EXPECT_EQ(download.waitingRequests(), 1u);
  EXPECT_TRUE(download.isDownloading());

  release.open();
  EXPECT_EQ(b.get(), fs::path("/kept"));
  EXPECT_EQ(starter.fractions(), (std::vector<double>{0.3}));
  EXPECT_EQ(joiner.fractions(), (std::vector<double>{0.6}));
}

}  // namespace
}  // namespace tessary::inference
