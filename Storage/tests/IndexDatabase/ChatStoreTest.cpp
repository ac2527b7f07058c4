#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Core/Runtime/Clock.h"
#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ChatStoreError = IndexDatabase::ChatStoreError;

Date at(double secondsSince2001) {
  return Date::fromReferenceSeconds(secondsSince2001);
}

class ChatStoreTest : public IndexDatabaseTest {
 protected:
  static ChatThreadRecord thread(const std::string& id, double created = 1000,
                                 const std::string& title = "Budget") {
    return ChatThreadRecord{id, title, at(created), at(created)};
  }
  static ChatRecord message(const std::string& id, const std::string& threadID, double created,
                            const std::string& role = "user",
                            const std::string& text = "What did we decide?") {
    return ChatRecord{.id = id,
                      .threadID = threadID,
                      .role = role,
                      .text = text,
                      .createdAt = at(created),
                      .status = ChatMessageStatus::complete};
  }

  std::vector<std::string> threadOrder() {
    std::vector<std::string> ids;
    for (const ChatThreadRecord& t : db().chatThreads()) ids.push_back(t.id);
    return ids;
  }

  template <class Operation>
  static void expectError(Operation operation, const ChatStoreError& expected) {
    try {
      operation();
      ADD_FAILURE() << "expected the chat store error " << expected.text();
    } catch (const ChatStoreError& error) {
      EXPECT_EQ(error, expected) << error.text();
    }
  }

  // A trigger that makes one kind of statement fail inside the store's transaction.
  void failInsideTheTransaction(const std::string& triggerSQL) { raw().executeScript(triggerSQL); }
};

TEST_F(ChatStoreTest, MessagesRoundTripOldestFirst) {
  db().createChatThread("t1", "Budget", at(1000.5));
  ChatRecord answer = message("m2", "t1", 1002.25, "assistant", "We chose Lisbon [1].");
  answer.citationsJSON = R"([{"n":1}])";
  answer.status = ChatMessageStatus::stopped;
  answer.degraded = true;
  answer.scope = ChatSourceScope::withDictations();
  answer.failureReason = "Stopped by you.";
  const ChatRecord question = message("m1", "t1", 1001);
  db().appendChatMessage(answer);
  db().appendChatMessage(question);

  EXPECT_EQ(db().chatMessages("t1"), (std::vector<ChatRecord>{question, answer}));
  EXPECT_TRUE(db().chatMessages("no such thread").empty());
  EXPECT_EQ(db().chatThreads(), (std::vector<ChatThreadRecord>{{"t1", "Budget", at(1000.5), at(1001)}}));
  EXPECT_EQ(scalarText("SELECT scope_json FROM chat_messages WHERE id = 'm2'"),
            R"({"includesDictations":true})");
}

TEST_F(ChatStoreTest, CreatingAnExistingThreadFailsAndKeepsIt) {
  db().createChatThread("t1", "Budget", at(1000));
  expectError([&] { db().createChatThread("t1", "Other", at(2000)); }, ChatStoreError::threadExists("t1"));
  EXPECT_EQ(db().chatThreads(), (std::vector<ChatThreadRecord>{{"t1", "Budget", at(1000), at(1000)}}));
}

TEST_F(ChatStoreTest, BeginChatTurnTellsTheFirstTurnOfAThread) {
  EXPECT_TRUE(db().beginChatTurn(thread("t1"), true, message("q1", "t1", 1001),
                                 message("a1", "t1", 1002, "assistant", "")));
  EXPECT_FALSE(db().beginChatTurn(thread("t1"), false, message("q2", "t1", 1003),
                                  message("a2", "t1", 1004, "assistant", "")));
  EXPECT_EQ(db().chatMessages("t1").size(), 4u);

  // Earlier messages stored by the other writes count too.
  db().createChatThread("t2", "Appended", at(1000));
  db().appendChatMessage(message("x1", "t2", 1001));
  EXPECT_FALSE(db().beginChatTurn(thread("t2"), false, message("q3", "t2", 1002), message("a3", "t2", 1003)));
  db().writeChatExchange(thread("t3"), true, message("q4", "t3", 1001), message("a4", "t3", 1002));
  EXPECT_FALSE(db().beginChatTurn(thread("t3"), false, message("q5", "t3", 1003), message("a5", "t3", 1004)));
}

TEST_F(ChatStoreTest, BeginChatTurnGuardsTheThread) {
  db().createChatThread("t1", "Budget", at(1000));
  expectError([&] { db().beginChatTurn(thread("t1"), true, message("q", "t1", 1), message("a", "t1", 2)); },
              ChatStoreError::threadExists("t1"));
  expectError([&] { db().beginChatTurn(thread("t9"), false, message("q", "t9", 1), message("a", "t9", 2)); },
              ChatStoreError::threadMissing("t9"));
  EXPECT_EQ(rowCount("chat_messages"), 0);
  EXPECT_EQ(rowCount("chat_threads"), 1);
}

TEST_F(ChatStoreTest, AFailedTurnStoresNothingOfIt) {
  failInsideTheTransaction(
      "CREATE TRIGGER no_answers BEFORE INSERT ON chat_messages WHEN NEW.role = 'assistant' "
      "BEGIN SELECT RAISE(ABORT, 'answers refused'); END");
  try {
    db().beginChatTurn(thread("t1"), true, message("q", "t1", 1001), message("a", "t1", 1002, "assistant"));
    ADD_FAILURE() << "the turn was stored";
  } catch (const ChatStoreError& error) {
    EXPECT_EQ(error.kind(), ChatStoreError::Case::writeFailed);
    EXPECT_NE(error.text().find("answers refused"), std::string::npos) << error.text();
  }
  EXPECT_EQ(rowCount("chat_threads"), 0);
  EXPECT_EQ(rowCount("chat_messages"), 0);
}

TEST_F(ChatStoreTest, WriteChatExchangeOnAnExistingThreadOnlyMovesItsUpdateTime) {
  db().createChatThread("t1", "Budget", at(1000));
  db().writeChatExchange(ChatThreadRecord{"t1", "Other title", at(5000), at(6000)}, true,
                         message("q", "t1", 1500), message("a", "t1", 1600, "assistant"));
  EXPECT_EQ(db().chatThreads(), (std::vector<ChatThreadRecord>{{"t1", "Budget", at(1000), at(1600)}}));
  expectError(
      [&] { db().writeChatExchange(thread("t9"), false, message("q9", "t9", 1), message("a9", "t9", 2)); },
      ChatStoreError::threadMissing("t9"));
  EXPECT_EQ(rowCount("chat_messages"), 2);
}

TEST_F(ChatStoreTest, StoringAnExistingMessageIDReplacesItsContentOnly) {
  db().createChatThread("t1", "One", at(1000));
  db().createChatThread("t2", "Two", at(1000));
  db().appendChatMessage(message("m1", "t1", 1001, "user", "first"));

  ChatRecord replacement = message("m1", "t2", 1999, "assistant", "second");
  replacement.citationsJSON = "[]";
  replacement.status = ChatMessageStatus::failed;
  replacement.degraded = true;
  replacement.scope = ChatSourceScope::withDictations();
  replacement.failureReason = "No model.";
  db().appendChatMessage(replacement);

  ChatRecord expected = replacement;
  expected.threadID = "t1";
  expected.role = "user";
  expected.createdAt = at(1001);
  EXPECT_EQ(db().chatMessages("t1"), std::vector<ChatRecord>{expected});
  EXPECT_TRUE(db().chatMessages("t2").empty());
}

TEST_F(ChatStoreTest, UpdateChatMessage) {
  auto clock = std::make_shared<ManualClock>(at(9000));
  db().createChatThread("t1", "One", at(1000));
  db().createChatThread("t2", "Two", at(1000));
  ChatRecord answer = message("a1", "t1", 1001, "assistant", "");
  answer.status = ChatMessageStatus::pending;
  answer.scope = ChatSourceScope::withDictations();
  db().appendChatMessage(answer);

  expectError(
      [&] { db().updateChatMessage("a1", "t2", "x", std::nullopt, ChatMessageStatus::complete, false, {}); },
      ChatStoreError::messageMissing("a1"));
  expectError(
      [&] { db().updateChatMessage("a1", "t9", "x", std::nullopt, ChatMessageStatus::complete, false, {}); },
      ChatStoreError::threadMissing("t9"));

  Clock::withClock(clock, [&] {
    db().updateChatMessage("a1", "t1", "Lisbon.", "[1]", ChatMessageStatus::failed, true, "Timed out.");
  });
  ChatRecord expected = answer;
  expected.text = "Lisbon.";
  expected.citationsJSON = "[1]";
  expected.status = ChatMessageStatus::failed;
  expected.degraded = true;
  expected.failureReason = "Timed out.";  // the scope stays as stored
  EXPECT_EQ(db().chatMessages("t1"), std::vector<ChatRecord>{expected});
  EXPECT_EQ(db().chatThreads().at(0), (ChatThreadRecord{"t1", "One", at(1000), at(9000)}));
}

TEST_F(ChatStoreTest, ThreadsAreListedByTheirLastChange) {
  auto clock = std::make_shared<ManualClock>(at(5000));
  db().createChatThread("a", "A", at(100));
  db().createChatThread("b", "B", at(200));
  db().createChatThread("c", "C", at(300));
  EXPECT_EQ(threadOrder(), (std::vector<std::string>{"c", "b", "a"}));

  db().appendChatMessage(message("a1", "a", 400));  // a: 400
  EXPECT_EQ(threadOrder(), (std::vector<std::string>{"a", "c", "b"}));
  db().renameChatThread("b", "B, renamed");  // keeps its place
  EXPECT_EQ(threadOrder(), (std::vector<std::string>{"a", "c", "b"}));
  db().beginChatTurn(thread("b"), false, message("b1", "b", 450), message("b2", "b", 500));  // b: 500
  EXPECT_EQ(threadOrder(), (std::vector<std::string>{"b", "a", "c"}));
  db().writeChatExchange(thread("c"), false, message("c1", "c", 550), message("c2", "c", 600));  // c: 600
  EXPECT_EQ(threadOrder(), (std::vector<std::string>{"c", "b", "a"}));
  Clock::withClock(clock, [&] {
    db().updateChatMessage("a1", "a", "edited", std::nullopt, ChatMessageStatus::complete, false,
                           std::nullopt);
  });  // a: now
  EXPECT_EQ(threadOrder(), (std::vector<std::string>{"a", "c", "b"}));
  // Appending an older message moves the time back.
  db().appendChatMessage(message("a0", "a", 50));
  EXPECT_EQ(threadOrder(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ChatStoreTest, RenameAndDelete) {
  EXPECT_FALSE(db().renameChatThread("missing", "x"));
  EXPECT_FALSE(db().deleteChatThread("missing"));

  db().createChatThread("t1", "Old", at(1000));
  db().appendChatMessage(message("m1", "t1", 1001));
  EXPECT_TRUE(db().renameChatThread("t1", "New"));
  EXPECT_EQ(db().chatThreads().at(0), (ChatThreadRecord{"t1", "New", at(1000), at(1001)}));

  // Messages whose thread row is gone are deleted all the same.
  execute("INSERT INTO chat_messages(id, thread_id, role, text) VALUES('orphan', 'gone', 'user', 'hi')");
  EXPECT_FALSE(db().deleteChatThread("gone"));
  EXPECT_TRUE(db().deleteChatThread("t1"));
  EXPECT_EQ(rowCount("chat_messages"), 0);
  EXPECT_EQ(rowCount("chat_threads"), 0);
}

TEST_F(ChatStoreTest, AFailedDeleteKeepsTheMessages) {
  db().createChatThread("t1", "Old", at(1000));
  db().appendChatMessage(message("m1", "t1", 1001));
  failInsideTheTransaction(
      "CREATE TRIGGER keep_threads BEFORE DELETE ON chat_threads BEGIN SELECT RAISE(ABORT, 'kept'); END");
  try {
    db().deleteChatThread("t1");
    ADD_FAILURE() << "the thread was deleted";
  } catch (const ChatStoreError& error) {
    EXPECT_EQ(error.kind(), ChatStoreError::Case::writeFailed);
  }
  EXPECT_EQ(db().chatMessages("t1").size(), 1u);
}

TEST_F(ChatStoreTest, UnreadableOptionalColumnsListWithDefaults) {
  db().createChatThread("t1", "One", at(1000));
  for (const char* id : {"m1", "m2", "m3", "m4"}) db().appendChatMessage(message(id, "t1", 1001));
  execute("UPDATE chat_messages SET status = 'done', scope_json = 'not json' WHERE id = 'm1'");
  execute("UPDATE chat_messages SET scope_json = '{}' WHERE id = 'm2'");
  execute("UPDATE chat_messages SET scope_json = NULL, created_at = NULL WHERE id = 'm3'");
  // A row written before the migrated columns existed reads their defaults.
  execute(
      "INSERT INTO chat_messages(id, thread_id, role, text, created_at) VALUES('old', 't1', 'user', 'hi', "
      "0)");

  for (const ChatRecord& record : db().chatMessages("t1")) {
    SCOPED_TRACE(record.id);
    EXPECT_EQ(record.scope, ChatSourceScope::defaultScope());
    EXPECT_EQ(record.status, record.id == "m1" ? ChatMessageStatus::failed : ChatMessageStatus::complete);
    if (record.id == "m3" || record.id == "old") {
      EXPECT_EQ(record.createdAt, Date::fromUnixSeconds(0));
    }
    if (record.id == "old") {
      EXPECT_FALSE(record.degraded);
      EXPECT_EQ(record.failureReason, std::nullopt);
      EXPECT_EQ(record.citationsJSON, std::nullopt);
    }
  }
}

TEST_F(ChatStoreTest, FailuresAreReportedInTheStoresOwnTerms) {
  db().createChatThread("t1", "One", at(1000));
  struct Case {
    const char* step;
    std::function<void()> operation;
    ChatStoreError::Case expected;
  };
  const Case cases[] = {
      {"chatThreads", [&] { db().chatThreads(); }, ChatStoreError::Case::unreadable},
      {"chatMessages", [&] { db().chatMessages("t1"); }, ChatStoreError::Case::unreadable},
      {"createChatThread", [&] { db().createChatThread("t2", "x", at(1)); },
       ChatStoreError::Case::writeFailed},
      {"renameChatThread", [&] { db().renameChatThread("t1", "x"); }, ChatStoreError::Case::writeFailed},
      {"appendChatMessage", [&] { db().appendChatMessage(message("m", "t1", 1)); },
       ChatStoreError::Case::writeFailed},
      {"updateChatMessage",
       [&] { db().updateChatMessage("m", "t1", "x", std::nullopt, ChatMessageStatus::complete, false, {}); },
       ChatStoreError::Case::writeFailed},
      {"beginChatTurn",
       [&] { db().beginChatTurn(thread("t1"), false, message("q", "t1", 1), message("a", "t1", 2)); },
       ChatStoreError::Case::writeFailed},
      {"writeChatExchange",
       [&] { db().writeChatExchange(thread("t1"), false, message("q", "t1", 1), message("a", "t1", 2)); },
       ChatStoreError::Case::writeFailed},
      {"deleteChatThread", [&] { db().deleteChatThread("t1"); }, ChatStoreError::Case::writeFailed},
  };
  for (const Case& c : cases) {
    const std::string step = c.step;
    IndexDatabase::setFaultInjector([step](std::string_view name, const std::filesystem::path&) {
      if (name == step) throw std::runtime_error("injected at " + step);
    });
    try {
      c.operation();
      ADD_FAILURE() << step << " ignored its hook";
    } catch (const ChatStoreError& error) {
      EXPECT_EQ(error.kind(), c.expected) << step;
      EXPECT_EQ(error.text(), "injected at " + step);
    }
  }
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(db().chatThreads(), (std::vector<ChatThreadRecord>{{"t1", "One", at(1000), at(1000)}}));
  EXPECT_EQ(rowCount("chat_messages"), 0);
}

}  // namespace
}  // namespace tessary::testing
