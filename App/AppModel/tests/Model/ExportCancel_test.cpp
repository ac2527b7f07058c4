#include <gtest/gtest.h>

#include "App/AppModel/Model/ExportCancel.h"

namespace tessary::app {
namespace {

TEST(ExportCancel, TheCallersCheckOrTheQuitRequest) {
  lowerExportCancelRequest();
  EXPECT_FALSE(isExportCancelled({}));
  EXPECT_TRUE(isExportCancelled([] { return true; }));
  raiseExportCancelRequest();
  EXPECT_TRUE(isExportCancelled([] { return false; }));
  lowerExportCancelRequest();
  EXPECT_FALSE(isExportCancelled([] { return false; }));
}

}  // namespace
}  // namespace tessary::app
