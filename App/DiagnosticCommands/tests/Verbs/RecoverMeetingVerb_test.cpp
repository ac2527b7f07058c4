#include "App/DiagnosticCommands/Verbs/RecoverMeetingVerb.h"

#include <gtest/gtest.h>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

TEST(RecoverMeetingVerb, ReportsWhatTheRebuildAchievedAndNotWhyItStopped) {
  std::vector<std::string> rebuilt;
  OutputCapture capture;
  runRecoverMeetingVerb(std::string("doc_a"), [&](const std::string& id) {
    rebuilt.push_back(id);
    return live::MeetingRecovery::Result{12, true, false, std::nullopt, std::nullopt};
  });
  runRecoverMeetingVerb(std::string("doc_b"), [&](const std::string& id) {
    rebuilt.push_back(id);
    live::MeetingRecovery::Result refused;
    refused.blocked = "There is no saved recording for this meeting.";
    return refused;
  });
  runRecoverMeetingVerb(std::string(), [&](const std::string&) { return live::MeetingRecovery::Result{}; });
  runRecoverMeetingVerb(std::nullopt, [&](const std::string&) { return live::MeetingRecovery::Result{}; });
  EXPECT_EQ(rebuilt, (std::vector<std::string>{"doc_a", "doc_b"}));
  EXPECT_EQ(capture.out(),
            "\n--- recover-meeting ---\nsegments:   12\nsummarized: yes\nextracted:  no\n--- end ---\n"
            "\n--- recover-meeting ---\nsegments:   0\nsummarized: no\nextracted:  no\n--- end ---\n");
  EXPECT_EQ(capture.err(), "▸ Recovering meeting doc_a from its saved audio…\n"
                           "▸ Recovering meeting doc_b from its saved audio…\n"
                           "usage: Tessary --recover-meeting <docID>\nusage: Tessary --recover-meeting <docID>\n");
}

}  // namespace
}  // namespace tessary::headless
