#include "App/MeetingLifecycle/CallHandling.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

TEST(CallHandling, PreferenceBasisAndBusyStateDecide) {
  struct Row {
    const char* autoArm;
    CallBasis basis;
    bool meeting, dictation;
    CallDecision expected;
  };
  using B = CallBasis;
  using D = CallDecision;
  const Row rows[] = {
      {"auto", B::app, false, false, D::startNow},
      {"auto", B::calendar, false, false, D::startNow},
      {"auto", B::browserUnverified, false, false, D::offer},
      {"auto", B::legacyRule, false, false, D::offer},
      {"offer", B::app, false, false, D::offer},
      {"", B::app, false, false, D::offer},
      {"off", B::app, false, false, D::ignore},
      {"auto", B::app, true, false, D::ignore},
      {"offer", B::browserTitle, false, true, D::ignore},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(decideDetectedCall(row.autoArm, row.basis, row.meeting, row.dictation), row.expected) << row.autoArm;
  }
}

}  // namespace
}  // namespace tessary::lifecycle
