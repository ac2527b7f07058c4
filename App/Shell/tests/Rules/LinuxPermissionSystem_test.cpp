// The permissions as the test desktop answers them (scripts/test-services.sh).
#include "App/Shell/Rules/LinuxPermissionSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tessary::shell {
namespace {

using C = PermissionCapability;
using S = PermissionStatus;
using platform::ProbeAnswer;

TEST(LinuxPermissionSystemTest, AnswersMapToStatusesAndUnansweredIsNeverGranted) {
  struct Case {
    C capability;
    ProbeAnswer answer;
    S status;
  };
  const Case cases[] = {
      {C::microphone, ProbeAnswer::yes, S::granted},          {C::microphone, ProbeAnswer::no, S::denied},
      {C::accessibility, ProbeAnswer::no, S::notDetermined},  {C::inputMonitoring, ProbeAnswer::no, S::denied},
      {C::screenRecording, ProbeAnswer::no, S::notDetermined}, {C::calendar, ProbeAnswer::no, S::notDetermined},
  };
  for (const Case& c : cases) EXPECT_EQ(statusFromAnswer(c.capability, c.answer), c.status);
  for (C capability : allPermissionCapabilities())
    EXPECT_EQ(statusFromAnswer(capability, ProbeAnswer::unanswered), S::unknown);
}

TEST(LinuxPermissionSystemTest, TestDesktopGrantsAudioInputAndAccessibility) {
  LinuxPermissionSystem system;
  system.request(C::accessibility);
  EXPECT_EQ(system.currentStatus(C::accessibility), S::granted);
  EXPECT_EQ(system.currentStatus(C::microphone), S::granted);
  EXPECT_EQ(system.currentStatus(C::screenRecording), S::granted);
  EXPECT_EQ(system.currentStatus(C::inputMonitoring), S::granted);
  EXPECT_EQ(system.currentStatus(C::calendar), S::unknown);  // no calendar folder set up
}

TEST(LinuxPermissionSystemTest, FoldersDecideCalendarAndContacts) {
  const auto folder = std::filesystem::temp_directory_path() / ("tessary-calendars-" + std::to_string(::getpid()));
  LinuxPermissionSystem system({[&] { return std::optional(folder); }, [&] { return std::optional(folder / "none"); }});
  std::filesystem::create_directories(folder);
  EXPECT_EQ(system.currentStatus(C::calendar), S::granted);
  EXPECT_EQ(system.currentStatus(C::contacts), S::notDetermined);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tessary::shell
