#include <future>
#include <thread>

#include "App/Chat/ChatEngine.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Log/Log.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::chat {
namespace {

constexpr std::size_t kQuestionCharacters = 4000;
constexpr std::size_t kTitleWords = 8;
constexpr std::size_t kTitleCharacters = 60;
constexpr double kAnswerAfterQuestion = 0.001;

Date now(const ChatSources& sources) {
  return sources.ask.now ? sources.ask.now() : Date::fromSystemClock(std::chrono::system_clock::now());
}

ChatRecord record(std::string threadID, std::string role, std::string text, Date createdAt, ChatMessageStatus status,
                  ChatSourceScope scope) {
  return ChatRecord{.id = newUUIDText(LetterCase::upper),
                    .threadID = std::move(threadID),
                    .role = std::move(role),
                    .text = std::move(text),
                    .createdAt = createdAt,
                    .status = status,
                    .scope = scope};
}

}  // namespace

HandoffAfterErase::HandoffAfterErase()
    : std::runtime_error("Your data was deleted after this answer was given, so it wasn\u2019t added to Chat.") {}

std::vector<ChatThread> ChatEngine::threads() {
  std::vector<ChatThread> out;
  for (const auto& t : sources_.ask.index.chatThreads()) out.push_back({t.id, t.title, t.createdAt, t.updatedAt});
  return out;
}

std::vector<ChatMessage> ChatEngine::messages(const std::string& thread) {
  std::vector<ChatMessage> out;
  for (const auto& r : sources_.ask.index.chatMessages(thread)) {
    ChatMessage m{.id = r.id, .threadID = r.threadID, .role = r.role, .text = r.text, .createdAt = r.createdAt,
                  .degraded = r.degraded, .status = r.status, .scope = r.scope, .failureReason = r.failureReason};
    if (r.citationsJSON && !r.citationsJSON->empty()) {
      const std::string& json = *r.citationsJSON;
      m.citations = memory::decodeCitations(json);
      // An empty array is no citations; anything else that decodes to none was unreadable.
      m.citationsUnavailable = m.citations.empty() && text::trimmingWhitespaceAndNewlines(json) != "[]";
    }
    out.push_back(std::move(m));
  }
  return out;
}

ChatRun ChatEngine::startRun(const ChatThread& thread, bool createThread, const std::string& question,
                             ChatSourceScope scope) {
  const std::string stored = text::graphemePrefix(text::trimmingWhitespaceAndNewlines(question), kQuestionCharacters);
  const Date at = now(sources_);
  const auto asked = record(thread.id, "user", stored, at, ChatMessageStatus::complete, scope);
  const auto pending = record(thread.id, "assistant", "", at.adding(kAnswerAfterQuestion), ChatMessageStatus::pending, scope);
  const bool first = sources_.ask.index.beginChatTurn({thread.id, thread.title, thread.createdAt, at}, createThread, asked, pending);
  return {newUUIDText(LetterCase::upper), thread.id, asked.id, pending.id, stored, scope, first};
}

std::optional<std::string> ChatEngine::recordOutcome(const ChatTurnOutcome& outcome, const ChatRun& run) {
  std::string text;
  std::optional<std::string> citations;
  ChatMessageStatus status = ChatMessageStatus::complete;
  bool degraded = false;
  std::optional<std::string> reason;
  if (const auto* c = std::get_if<Completed>(&outcome)) {
    text = c->text;
    citations = citationsJSON(c->citations);
    degraded = c->degraded;
  } else if (const auto* n = std::get_if<NoAnswer>(&outcome)) {
    text = n->text;
  } else if (const auto* s = std::get_if<Stopped>(&outcome)) {
    text = s->text;
    status = ChatMessageStatus::stopped;
  } else if (const auto* f = std::get_if<Failed>(&outcome)) {
    status = ChatMessageStatus::failed;
    reason = f->reason;
  }
  // Its own thread, outside the caller's task: a stop must not cancel this write.
  IndexDatabase& index = sources_.ask.index;
  auto write = std::async(std::launch::async, [&] {
    ContextScope fresh{TaskContext()};
    index.updateChatMessage(run.assistantMessageID, run.threadID, text, citations, status, degraded, reason);
  });
  try {
    write.get();
  } catch (const IndexDatabase::ChatStoreError& e) {
    if (e.kind() == IndexDatabase::ChatStoreError::Case::threadMissing ||
        e.kind() == IndexDatabase::ChatStoreError::Case::messageMissing)
      return std::nullopt;
    log::line("[chat] could not record how a turn ended (" + run.threadID + "): " + e.what());
    return "This answer finished, but Tessary couldn\u2019t record how it ended \u2014 it may come back as unfinished.";
  } catch (const std::exception& e) {
    log::line("[chat] could not record how a turn ended (" + run.threadID + "): " + e.what());
    return "This answer finished, but Tessary couldn\u2019t record how it ended \u2014 it may come back as unfinished.";
  }
  return std::nullopt;
}

std::string ChatEngine::threadTitle(const std::string& firstQuestion) {
  std::string t = text::trimmingWhitespaceAndNewlines(firstQuestion);
  for (auto& c : t)
    if (c == '\n') c = ' ';
  std::string joined;
  std::size_t words = 0, start = 0;
  while (start <= t.size() && words < kTitleWords) {
    const auto end = std::min(t.find(' ', start), t.size());
    if (end > start) {
      joined += (joined.empty() ? "" : " ") + t.substr(start, end - start);
      ++words;
    }
    start = end + 1;
  }
  if (joined.empty()) return "New chat";
  if (text::graphemeCount(joined) <= kTitleCharacters) return joined;
  return text::trimmingWhitespace(text::graphemePrefix(joined, kTitleCharacters)) + "\u2026";
}

std::optional<std::string> ChatEngine::titleThread(const std::string& thread, const std::string& firstQuestion) {
  const std::string title = threadTitle(firstQuestion);
  if (!sources_.ask.index.renameChatThread(thread, title)) return std::nullopt;
  return title;
}

bool ChatEngine::deleteThread(const std::string& thread) { return sources_.ask.index.deleteChatThread(thread); }

std::optional<std::string> ChatEngine::citationsJSON(const std::vector<AskCitation>& citations) {
  if (citations.empty()) return std::nullopt;
  return memory::encodeCitations(citations);
}

void ChatEngine::carryOver(const std::string& question, const std::string& answer, const std::vector<AskCitation>& citations,
                           bool degraded, std::optional<std::int64_t> erasure, const ChatThread& thread, bool createThread) {
  if (erasure && sources_.erasure && *erasure != sources_.erasure()) throw HandoffAfterErase();
  ChatSourceScope scope;
  for (const auto& c : citations) scope.includesDictations |= c.docKind == "dictation";
  const Date at = now(sources_);
  const auto asked = record(thread.id, "user", question, at, ChatMessageStatus::complete, scope);
  auto answered = record(thread.id, "assistant", answer, at.adding(kAnswerAfterQuestion), ChatMessageStatus::complete, scope);
  answered.citationsJSON = citationsJSON(citations);
  answered.degraded = degraded;
  const auto before = sources_.erasure ? sources_.erasure() : 0;
  sources_.ask.index.writeChatExchange({thread.id, thread.title, thread.createdAt, at}, createThread, asked, answered);
  if (sources_.erasure && sources_.erasure() != (erasure ? *erasure : before)) {
    if (createThread) sources_.ask.index.deleteChatThread(thread.id);
    throw HandoffAfterErase();
  }
}

}  // namespace tessary::chat
