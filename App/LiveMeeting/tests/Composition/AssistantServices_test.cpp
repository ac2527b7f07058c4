#include "App/LiveMeeting/Composition/AssistantServices.h"

#include <gtest/gtest.h>

#include "App/LiveMeeting/tests/Support/SupportFolder.h"

namespace tessary::live {
namespace {

TEST(AssistantServicesTest, BeforeAnyMeetingTheAssistantSaysNothingWasCaptured) {
  testing::SupportFolder support;
  const auto services = processAssistantServices(nullptr);
  EXPECT_EQ(services.meetingSoFar().kind, AssistTranscript::Kind::nothingRecorded);
  EXPECT_EQ(runMeetingQuickAction(services, "Ask"), "Nothing captured yet \u2014 give it a moment.");
}

}  // namespace
}  // namespace tessary::live
