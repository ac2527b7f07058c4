// The in-meeting assistant: quick actions and questions answered from the
// meeting so far, and for questions also the meeting's preparation and a few
// lines of the user's earlier notes. Every failure ends as the reply text.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/LiveMeeting/Assist/MeetingSoFar.h"
#include "App/LiveMeeting/Stores/MeetingContext.h"
#include "Inference/Engine/LanguageEngine.h"

namespace tessary::live {

// What the memory engine's grounded context gives the assistant.
struct EarlierNotes {
  std::vector<std::string> summaries;
  std::vector<std::string> memoryLines;
  bool degraded = false;
};

struct MeetingAssistantServices {
  std::function<AssistTranscript()> meetingSoFar;
  std::function<std::shared_ptr<inference::LanguageEngine>()> engine;
  std::function<std::optional<MeetingContext>(const std::string& documentID)> preparation =
      [](const std::string& id) { return MeetingContextStore::load(id); };
  std::function<EarlierNotes(const std::string& query)> askContext;
};

// The empty string when the request was cancelled.
std::string runMeetingQuickAction(const MeetingAssistantServices& services, const std::string& action);
std::string answerMeetingQuestion(const MeetingAssistantServices& services, const std::string& question,
                                  const std::optional<std::string>& documentID);

}  // namespace tessary::live
