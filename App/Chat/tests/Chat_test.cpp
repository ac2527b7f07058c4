#include "App/Chat/ChatEngine.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include "../../Memory/tests/MemoryLibraryFixture.h"
#include "../../Memory/tests/ScriptedEngine.h"
#include "App/Chat/ChatTransitions.h"
#include "Core/Runtime/TaskContext.h"

namespace tessary::chat {
namespace {

std::string outcomeText(const ChatTurnOutcome& o) {
  return std::visit([](const auto& v) -> std::string {
    if constexpr (requires { v.text; }) return v.text;
    else return v.reason;
  }, o);
}

class Chat : public memory::testing::MemoryLibrary {
 protected:
  void SetUp() override {
    MemoryLibrary::SetUp();
    addDocument("doc_budget", 700'000'000, DocumentKind::meeting, "Offsite planning");
    addChunks("doc_budget", {"We agreed the Lisbon offsite budget is forty thousand euros."});
  }

  ChatEngine engine() {
    return ChatEngine({{index(), provider, scripted, {"UTC", "en_US"}, [] { return Date{800'000'000}; },
                        [] { return std::string("Dana"); }},
                       [this] { return erasure; }});
  }
  ChatThread thread(const std::string& id = "T1") { return {id, "New chat", Date{800'000'000}, Date{800'000'000}}; }

  std::int64_t erasure = 0;
  std::function<void()> midAnswer;  // runs when the answer is generated
  memory::testing::ScriptedEngine scripted{[this](const inference::Prompt& p) -> std::string {
    if (p.user.ends_with("\nAnswer:")) return "1";
    if (p.system && p.system->rfind("Rewrite", 0) == 0) return "  Lisbon offsite budget \n";
    if (midAnswer) midAnswer();
    return "Forty thousand euros [1].";
  }};
};

TEST_F(Chat, ATurnIsStoredAndTitled) {
  auto chat = engine();
  std::string streamed;
  const auto outcome = chat.ask(thread(), true, "  What is the Lisbon budget?\n", {}, [&](const std::string& p) { streamed += p; });
  ASSERT_TRUE(std::holds_alternative<Completed>(outcome));
  EXPECT_EQ(streamed, "Forty thousand euros [1].");
  EXPECT_EQ(std::get<Completed>(outcome).citations.size(), 1u);
  const auto messages = chat.messages("T1");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "What is the Lisbon budget?");
  EXPECT_EQ(messages[1].status, ChatMessageStatus::complete);
  EXPECT_EQ(messages[1].citations.front().title, "Offsite planning");
  EXPECT_EQ(chat.threads().front().title, "What is the Lisbon budget?");
  EXPECT_EQ(scripted.prompts.size(), 2u);  // rerank and answer: no rewrite on a first turn

  // A follow-up is rewritten and sees the earlier exchange.
  chat.ask(thread(), false, "and the venue?", {}, {});
  const auto& answerPrompt = scripted.prompts.back();
  EXPECT_NE(answerPrompt.user.find("CONVERSATION SO FAR:\nUser: What is the Lisbon budget?\nAssistant: Forty thousand euros [1].\nUser: and the venue?\n\nUser: and the venue?"), std::string::npos);
}

TEST_F(Chat, AStopKeepsWhatArrivedAndIsStoredAsStopped) {
  auto chat = engine();
  std::stop_source stop;
  const auto run = chat.startRun(thread(), true, "Lisbon budget?", {});
  std::pair<ChatTurnOutcome, std::optional<std::string>> result;
  {
    ContextScope scope(TaskContext().withStopToken(stop.get_token()));
    result = chat.runTurn(run, [&](const std::string&) { stop.request_stop(); });
  }
  ASSERT_TRUE(std::holds_alternative<Stopped>(result.first));
  EXPECT_EQ(outcomeText(result.first), "Forty thousa");  // the first of the two pieces
  EXPECT_FALSE(result.second);
  const auto messages = chat.messages("T1");
  EXPECT_EQ(messages[1].status, ChatMessageStatus::stopped);
  EXPECT_EQ(messages[1].text, "Forty thousa");
}

TEST_F(Chat, AThreadDeletedMidAnswerEndsSilently) {
  auto chat = engine();
  const auto run = chat.startRun(thread(), true, "Lisbon budget?", {});
  midAnswer = [&] { index().deleteChatThread("T1"); };
  const auto [outcome, sentence] = chat.runTurn(run, {});
  EXPECT_TRUE(std::holds_alternative<Completed>(outcome));
  EXPECT_FALSE(sentence);
  EXPECT_TRUE(chat.threads().empty());
}

TEST_F(Chat, CarryOverChecksTheEraseBeforeAndAfter) {
  auto chat = engine();
  const std::vector<memory::AskCitation> cited{{.documentID = "d", .title = "D", .quote = "q", .docKind = "dictation"}};
  EXPECT_THROW(chat.carryOver("Q", "A", cited, false, -1, thread(), true), HandoffAfterErase);
  EXPECT_TRUE(chat.threads().empty());
  chat.carryOver("Q", "A", cited, false, 0, thread(), true);
  const auto messages = chat.messages("T1");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[1].scope.includesDictations);
  EXPECT_EQ(messages[1].citations, cited);

  // An erase during the write removes the thread this carry created.
  IndexDatabase::setFaultInjector([this](std::string_view step, const std::filesystem::path&) {
    if (step == "writeChatExchange") ++erasure;
  });
  EXPECT_THROW(chat.carryOver("Q", "A", {}, false, 0, thread("T2"), true), HandoffAfterErase);
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(chat.threads().size(), 1u);
}

TEST(ChatTitles, FromTheFirstQuestion) {
  struct Case {
    std::string question, title;
  } cases[] = {
      {"  two\nwords  ", "two words"},
      {"one two three four five six seven eight nine", "one two three four five six seven eight"},
      {"   ", "New chat"},
      {std::string(70, 'a'), std::string(60, 'a') + "\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChatEngine::threadTitle(c.question), c.title) << c.question;
}

TEST(ChatTransitions, OneAtATimeInArrivalOrder) {
  ChatTransitions transitions;
  const auto first = transitions.tryClaim(ChatTransitions::Kind::remove);
  ASSERT_TRUE(first);
  EXPECT_FALSE(transitions.tryClaim(ChatTransitions::Kind::send));
  EXPECT_EQ(transitions.busyMessage(), "Deleting is still finishing. Try again in a moment.");
  std::vector<int> order;
  std::mutex m;
  std::thread a([&] {
    auto t = transitions.claimWaiting(ChatTransitions::Kind::select);
    { std::lock_guard l(m); order.push_back(1); }
    transitions.release(t);
  });
  std::thread b([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto t = transitions.claimWaiting(ChatTransitions::Kind::stop);
    { std::lock_guard l(m); order.push_back(2); }
    transitions.release(t);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  transitions.release({"someone else", ChatTransitions::Kind::send});
  EXPECT_TRUE(transitions.holds(*first));
  transitions.release(*first);
  a.join();
  b.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(transitions.isBusy());
  EXPECT_EQ(ChatTransitions::kindFromCaption("Stopping"), ChatTransitions::Kind::stop);
  EXPECT_FALSE(ChatTransitions::kindFromCaption("stopping"));
}

}  // namespace
}  // namespace tessary::chat
