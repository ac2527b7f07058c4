#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "App/AppModel/Qt/ContentWiring.h"
#include "App/AppModel/Qt/PoolTask.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

TEST(ContentWiring, WorkHopsToTheMainThreadAndTheGenerationIsTheRegistrys) {
  const auto bindings = withWindowThreads({});
  ASSERT_TRUE(bindings.runOnMainThread);
  ASSERT_TRUE(bindings.erasureGeneration);
  EXPECT_EQ(bindings.erasureGeneration(), docops::VaultWriters::shared().erasure());
  docops::VaultWriters::shared().beginErasure();
  EXPECT_EQ(bindings.erasureGeneration(), docops::VaultWriters::shared().erasure());

  QThread* ranOn = nullptr;
  bool sawResult = false;
  auto task = onPool([&] {
    bindings.runOnMainThread([&] { ranOn = QThread::currentThread(); });
    sawResult = ranOn != nullptr;  // the hop waited for the work
  });
  ModelFixture::spinUntil([&] { return task.isReady(); });
  EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
  EXPECT_TRUE(sawResult);

  bool inline_ = false;
  bindings.runOnMainThread([&] { inline_ = true; });
  EXPECT_TRUE(inline_) << "on the main thread it runs at once";
}

}  // namespace
}  // namespace tessary::app::testing
