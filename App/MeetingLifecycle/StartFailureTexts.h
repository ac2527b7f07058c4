// What a meeting that failed to start stores on its job and tells the user.
#pragma once

#include <exception>
#include <string>

#include "Capture/MeetingJob/MeetingJob.h"

namespace tessary::lifecycle {

struct StartFailureTexts {
  std::string reason;  // the short sentence stored on the failed job
  capture::MeetingJob::Recovery recovery = capture::MeetingJob::Recovery::none;
  std::string message;  // the long text shown to the user
};

// For the error thrown by the meeting pipeline's start.
StartFailureTexts startFailureTexts(const std::exception& error);

// Where a start-failure message goes: a modal alert, or standard error in a
// demonstration run. Shown by the delegate's window layer.
class MeetingErrorPresenter {
 public:
  virtual ~MeetingErrorPresenter() = default;
  // Returns once the user has dismissed the message.
  virtual void present(const std::string& message) = 0;
};

// The line a demonstration run ("--demo-meeting") writes instead of an alert.
std::string demoMeetingErrorLine(const std::string& message);

}  // namespace tessary::lifecycle
