#include "App/MeetingLifecycle/StartFailureTexts.h"

#include "Pipelines/Recording/MeetingPipeline.h"

namespace tessary::lifecycle {

StartFailureTexts startFailureTexts(const std::exception& error) {
  using Case = MeetingPipeline::StartFailure::Case;
  const auto* failure = dynamic_cast<const MeetingPipeline::StartFailure*>(&error);
  if (failure == nullptr) {
    return {"Couldn’t start the meeting.", capture::MeetingJob::Recovery::none,
            std::string("The meeting couldn’t start.\n\n") + error.what()};
  }
  const std::string& detail = failure->text();
  switch (failure->kind()) {
    case Case::store:
      return {"Couldn’t create the meeting, so nothing was recorded.", capture::MeetingJob::Recovery::none,
              "The meeting could not be created — nothing was recorded, and this is a storage problem rather "
              "than a permission one.\n\n" +
                  detail};
    case Case::capture:
      return {"Couldn’t open the microphone or system audio.", capture::MeetingJob::Recovery::none,
              "Meeting capture needs microphone and system-audio access.\n\n" + detail};
    case Case::rolledBackIncompletely:
      return {"The meeting couldn’t start, and an empty meeting may be left in your library.",
              capture::MeetingJob::Recovery::none,
              "The meeting couldn’t start, and cleaning up after it also failed — an empty meeting may be left "
              "in your library, which you can delete there.\n\n" +
                  detail};
  }
  return {"Couldn’t start the meeting.", capture::MeetingJob::Recovery::none,
          "The meeting couldn’t start.\n\n" + detail};
}

std::string demoMeetingErrorLine(const std::string& message) { return "DEMO-MEETING error: " + message + "\n"; }

}  // namespace tessary::lifecycle
