#include "Platform/CallEvidence/ProcessInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tessary::platform::callevidence {
namespace {

TEST(ProcessInfoTest, ReadsParentsNamesAndSandboxes) {
  EXPECT_EQ(parentPID(::getpid()), ::getppid());
  EXPECT_EQ(parentFromStat("42 (odd ) name) S 7 42 42"), 7);
  EXPECT_EQ(parentFromStat("garbage"), std::nullopt);
  EXPECT_TRUE(processName(::getpid()).has_value());
  EXPECT_EQ(parentPID(-1), std::nullopt);
  EXPECT_EQ(sandboxAppFromCgroup("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                 "app-flatpak-org.mozilla.firefox-12345.scope\n"),
            "org.mozilla.firefox");
  EXPECT_EQ(sandboxAppFromCgroup("0::/user.slice/user@1000.service/app.slice/snap.zoom-client.zoom-1a2b.scope\n"),
            "zoom-client");
  EXPECT_EQ(sandboxAppFromCgroup("0::/user.slice/session-2.scope\n"), std::nullopt);
}

}  // namespace
}  // namespace tessary::platform::callevidence
