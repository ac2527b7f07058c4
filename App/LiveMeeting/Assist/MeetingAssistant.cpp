#include "App/LiveMeeting/Assist/MeetingAssistant.h"

#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Task.h"
#include "Core/Text/Text.h"

namespace tessary::live {
namespace {

inference::GenOptions assistantOptions() { return inference::GenOptions{0.3, 2048, true, false, std::nullopt}; }

// The reply for a transcript that is not ready; none when it is.
std::optional<std::string> notReadyReply(const AssistTranscript& transcript) {
  switch (transcript.kind) {
    case AssistTranscript::Kind::ready: return std::nullopt;
    case AssistTranscript::Kind::failed: return "Couldn't transcribe the meeting audio \u2014 " + transcript.message;
    case AssistTranscript::Kind::nothingRecorded: return "Nothing captured yet \u2014 give it a moment.";
    case AssistTranscript::Kind::cancelled: return "";
  }
  return "";
}

std::string generated(const MeetingAssistantServices& services, const inference::Prompt& prompt) {
  TextPieces pieces = services.engine()->generate(prompt, assistantOptions());
  std::string text;
  while (auto piece = pieces->next()) text += *piece;
  return text::trimmingWhitespaceAndNewlines(text);
}

std::string joinedNotes(const std::vector<std::string>& notes) {
  std::string text;
  for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? "\n" : "") + notes[i];
  return text;
}

}  // namespace

std::string runMeetingQuickAction(const MeetingAssistantServices& services, const std::string& action) {
  const AssistTranscript transcript = services.meetingSoFar();
  if (auto reply = notReadyReply(transcript)) return *reply;
  if (isCancelled()) return "";
  std::string instruction;
  if (action == "Ask" || action == "Suggest questions to ask") {
    instruction = "Suggest 3 short, sharp questions I could ask next in this meeting.";
  } else if (action == "Actions" || action == "Pull action items") {
    instruction = "List the concrete action items mentioned so far \u2014 each a short bullet, with the owner if stated.";
  } else {
    instruction = "Summarize what's been discussed so far in 3-4 short bullets.";
  }
  std::string reply;
  try {
    reply = generated(services, {"You are a meeting assistant. Be concise. Output plain text, no preamble.",
                                 instruction + "\n\nMEETING SO FAR:\n" + transcript.text});
  } catch (const std::exception& error) {
    return "Couldn't generate \u2014 " + std::string(error.what());
  }
  if (reply.empty()) reply = "No output.";
  if (!transcript.notes.empty()) reply += "\n\n" + joinedNotes(transcript.notes);
  return reply;
}

std::string answerMeetingQuestion(const MeetingAssistantServices& services, const std::string& question,
                                  const std::optional<std::string>& documentID) {
  const AssistTranscript transcript = services.meetingSoFar();
  if (auto reply = notReadyReply(transcript)) return *reply;
  std::string context = "MEETING SO FAR:\n" + transcript.text;
  std::vector<std::string> sources{"the meeting so far"};

  std::optional<MeetingContext> preparation;
  if (documentID) {
    Task<std::optional<MeetingContext>> load =
        spawn([preparationOf = services.preparation, id = *documentID] { return preparationOf(id); });
    preparation = load.get();
  }
  if (preparation) {
    if (const std::string text = preparation->preparationText(); !text.empty()) {
      context += "\n\nCALENDAR PREPARATION (background, not spoken in this meeting):\n" + text;
      sources.emplace_back("your calendar prep");
    }
  }

  const std::vector<std::string> attendees = preparation ? preparation->attendees : std::vector<std::string>{};
  std::string query;
  for (const auto& name : attendees) query += (query.empty() ? "" : " ") + name;
  query = query.empty() ? question : query + " " + question;
  if (services.askContext) {
    const EarlierNotes notes = services.askContext(query);
    std::vector<std::string> lines = notes.summaries;
    lines.insert(lines.end(), notes.memoryLines.begin(), notes.memoryLines.end());
    if (lines.size() > 3) lines.resize(3);
    if (!lines.empty()) {
      std::string block;
      for (std::size_t i = 0; i < lines.size(); ++i) block += (i ? "\n" : "") + ("- " + lines[i]);
      context += "\n\nFROM YOUR EARLIER NOTES (background, not spoken in this meeting):\n" + block;
      sources.emplace_back(notes.degraded ? "your earlier notes (not verified)" : "your earlier notes");
    }
  }
  if (isCancelled()) return "";

  std::string reply;
  try {
    reply = generated(services,
                      {"You answer questions about a meeting in progress. Use ONLY the context given. If the answer "
                       "is not in it, say so plainly. Be concise, plain text, no preamble.",
                       "QUESTION: " + question + "\n\n" + context});
  } catch (const std::exception& error) {
    return "Couldn't answer \u2014 " + std::string(error.what());
  }
  if (reply.empty()) return "No answer from what's been captured.";
  std::string based;
  for (std::size_t i = 0; i < sources.size(); ++i) based += (i ? " + " : "") + sources[i];
  reply += "\n\nBased on: " + based + ".";
  if (!transcript.notes.empty()) reply += "\n\n" + joinedNotes(transcript.notes);
  return reply;
}

}  // namespace tessary::live
