#include "App/LiveMeeting/Assist/MeetingAssistant.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessary::live {
namespace {

// Answers every prompt with a fixed reply (or error) and keeps the prompts.
class RecordingEngine final : public inference::LanguageEngine {
 public:
  TextPieces generate(const inference::Prompt& prompt, const inference::GenOptions& options) override {
    prompts.push_back(prompt);
    this->options = options;
    auto pieces = Channel<std::string>::make();
    for (const auto& piece : reply) pieces->send(piece);
    if (error) {
      pieces->finish(std::make_exception_ptr(std::runtime_error(*error)));
    } else {
      pieces->finish();
    }
    return pieces;
  }
  void generateStructured(const inference::Prompt&, const inference::JSONSchema&,
                          const inference::StructuredTarget&) override {}

  std::vector<std::string> reply{" Fine", " answer\n"};
  std::optional<std::string> error;
  std::vector<inference::Prompt> prompts;
  inference::GenOptions options;
};

class MeetingAssistantTest : public ::testing::Test {
 protected:
  MeetingAssistantServices services() {
    MeetingAssistantServices s;
    s.meetingSoFar = [this] { return transcript; };
    s.engine = [this] { return engine; };
    s.preparation = [this](const std::string&) { return preparation; };
    s.askContext = [this](const std::string& query) {
      queries.push_back(query);
      return notes;
    };
    return s;
  }
  AssistTranscript transcript{AssistTranscript::Kind::ready, "You: Hi.\n", {}, {}, {}};
  std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
  std::optional<MeetingContext> preparation;
  EarlierNotes notes;
  std::vector<std::string> queries;
};

TEST_F(MeetingAssistantTest, QuickActionsPickTheirInstructionAndAppendTheNotes) {
  EXPECT_EQ(runMeetingQuickAction(services(), "Ask"), "Fine answer");
  EXPECT_EQ(engine->prompts.back().user,
            "Suggest 3 short, sharp questions I could ask next in this meeting.\n\nMEETING SO FAR:\nYou: Hi.\n");
  EXPECT_EQ(engine->prompts.back().system, "You are a meeting assistant. Be concise. Output plain text, no preamble.");
  EXPECT_EQ(engine->options, (inference::GenOptions{0.3, 2048, true, false, std::nullopt}));
  runMeetingQuickAction(services(), "ask");
  EXPECT_EQ(engine->prompts.back().user.rfind("Summarize what's been discussed so far in 3-4 short bullets.", 0), 0u);
  runMeetingQuickAction(services(), "Pull action items");
  EXPECT_EQ(engine->prompts.back().user.rfind("List the concrete action items", 0), 0u);

  transcript.notes = {"note one", "note two"};
  engine->reply = {"  \n "};
  EXPECT_EQ(runMeetingQuickAction(services(), "Summary"), "No output.\n\nnote one\nnote two");
  engine->error = "engine gone";
  EXPECT_EQ(runMeetingQuickAction(services(), "Summary"), "Couldn't generate \u2014 engine gone");
}

TEST_F(MeetingAssistantTest, TranscriptsThatAreNotReadyAnswerAtOnce) {
  transcript = AssistTranscript::failed("disk gone");
  EXPECT_EQ(runMeetingQuickAction(services(), "Ask"), "Couldn't transcribe the meeting audio \u2014 disk gone");
  transcript = AssistTranscript::nothingRecorded();
  EXPECT_EQ(answerMeetingQuestion(services(), "q", std::nullopt), "Nothing captured yet \u2014 give it a moment.");
  transcript = AssistTranscript::cancelled();
  EXPECT_EQ(answerMeetingQuestion(services(), "q", std::nullopt), "");
  EXPECT_TRUE(engine->prompts.empty());
}

TEST_F(MeetingAssistantTest, QuestionsGatherPreparationAndEarlierNotesInOrder) {
  EXPECT_EQ(answerMeetingQuestion(services(), "Who leads?", std::nullopt),
            "Fine answer\n\nBased on: the meeting so far.");
  EXPECT_EQ(engine->prompts.back().user, "QUESTION: Who leads?\n\nMEETING SO FAR:\nYou: Hi.\n");
  EXPECT_EQ(queries.back(), "Who leads?");

  preparation = MeetingContext{.title = "t", .attendees = {"Ann", "Bob"}};
  notes = {{"s1", "s2"}, {"m1", "m2", "m3"}, true};
  transcript.notes = {"a note"};
  EXPECT_EQ(answerMeetingQuestion(services(), "Who leads?", "doc_1"),
            "Fine answer\n\nBased on: the meeting so far + your calendar prep + your earlier notes (not verified)."
            "\n\na note");
  EXPECT_EQ(queries.back(), "Ann Bob Who leads?");
  EXPECT_EQ(engine->prompts.back().user,
            "QUESTION: Who leads?\n\nMEETING SO FAR:\nYou: Hi.\n"
            "\n\nCALENDAR PREPARATION (background, not spoken in this meeting):\n" +
                preparation->preparationText() +
                "\n\nFROM YOUR EARLIER NOTES (background, not spoken in this meeting):\n- s1\n- s2\n- m1");

  preparation = MeetingContext{.title = "empty"};
  notes = {};
  engine->reply = {"\n"};
  EXPECT_EQ(answerMeetingQuestion(services(), "q", "doc_1"), "No answer from what's been captured.");
  EXPECT_EQ(engine->prompts.back().user, "QUESTION: q\n\nMEETING SO FAR:\nYou: Hi.\n");
  engine->error = "broken";
  EXPECT_EQ(answerMeetingQuestion(services(), "q", "doc_1"), "Couldn't answer \u2014 broken");
}

}  // namespace
}  // namespace tessary::live
