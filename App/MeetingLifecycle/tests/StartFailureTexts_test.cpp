#include "App/MeetingLifecycle/StartFailureTexts.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Pipelines/Recording/MeetingPipeline.h"

namespace tessary::lifecycle {
namespace {

using SF = MeetingPipeline::StartFailure;

TEST(StartFailureTexts, EachStartErrorHasItsReasonAndMessage) {
  struct Row {
    std::exception_ptr error;
    const char* reason;
    const char* message;
  };
  const Row rows[] = {
      {std::make_exception_ptr(SF::store("disk full")), "Couldn’t create the meeting, so nothing was recorded.",
       "The meeting could not be created — nothing was recorded, and this is a storage problem rather than a "
       "permission one.\n\ndisk full"},
      {std::make_exception_ptr(SF::capture("no source")), "Couldn’t open the microphone or system audio.",
       "Meeting capture needs microphone and system-audio access.\n\nno source"},
      {std::make_exception_ptr(SF::rolledBackIncompletely("locked")),
       "The meeting couldn’t start, and an empty meeting may be left in your library.",
       "The meeting couldn’t start, and cleaning up after it also failed — an empty meeting may be left in your "
       "library, which you can delete there.\n\nlocked"},
      {std::make_exception_ptr(std::runtime_error("Model missing")), "Couldn’t start the meeting.",
       "The meeting couldn’t start.\n\nModel missing"},
  };
  for (const auto& row : rows) {
    try {
      std::rethrow_exception(row.error);
    } catch (const std::exception& error) {
      SCOPED_TRACE(error.what());
      const auto texts = startFailureTexts(error);
      EXPECT_EQ(texts.reason, row.reason);
      EXPECT_EQ(texts.message, row.message);
      EXPECT_EQ(texts.recovery, capture::MeetingJob::Recovery::none);
    }
  }
  EXPECT_EQ(demoMeetingErrorLine("x"), "DEMO-MEETING error: x\n");
}

}  // namespace
}  // namespace tessary::lifecycle
