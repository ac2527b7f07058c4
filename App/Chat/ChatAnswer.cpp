#include <iostream>

#include "App/Chat/ChatEngine.h"
#include "App/Memory/AskerName.h"
#include "App/Memory/Summaries.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Text/Text.h"
#include "Inference/Engine/LanguageEngine.h"

namespace tessary::chat {
namespace {

constexpr const char* kNothing = "Nothing in your memory matches that. Try recording or importing something, then ask again.";

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(separator) : "") + parts[i];
  return out;
}

std::string conversationLines(const std::vector<ChatMessage>& messages, std::size_t last, std::size_t characters) {
  std::vector<std::string> lines;
  for (std::size_t i = messages.size() > last ? messages.size() - last : 0; i < messages.size(); ++i)
    lines.push_back(std::string(messages[i].role == "assistant" ? "Assistant" : "User") + ": " +
                    text::graphemePrefix(messages[i].text, characters));
  return join(lines, "\n");
}

}  // namespace

std::string ChatEngine::failureText(const std::exception& error) {
  return "The answer stopped partway. " + text::graphemePrefix(error.what(), 160);
}

std::string ChatEngine::rewriteQuery(const std::string& question, const std::vector<ChatMessage>& history) {
  const inference::Prompt prompt{
      "Rewrite the user's latest message as a short standalone search query, resolving pronouns/references from the "
      "conversation. Output ONLY the query.",
      conversationLines(history, 4, 300) + "\nUser: " + question};
  std::string collected;
  try {
    const auto pieces = sources_.ask.engine.generate(prompt, {.temperature = 0.1, .maxTokens = 48, .denseOnly = true});
    while (true) {
      checkCancellation();
      auto piece = pieces->next();
      if (!piece) break;
      collected += *piece;
    }
  } catch (const TessaryError& e) {
    if (e.isCancelled()) throw;
    collected.clear();
  } catch (const std::exception&) {
    collected.clear();
  }
  checkCancellation();
  const std::string query = text::trimmingWhitespaceAndNewlines(collected);
  return query.empty() ? question : query;
}

ChatTurnOutcome ChatEngine::answer(const ChatRun& run, std::string& partial, const OnChunk& onChunk) {
  std::vector<ChatMessage> history;
  for (auto& m : messages(run.threadID)) {
    if (m.text.empty() || (m.role != "user" && m.status != ChatMessageStatus::complete)) continue;
    if (m.id == run.userMessageID || m.id == run.assistantMessageID) continue;
    history.push_back(std::move(m));
  }
  checkCancellation();
  const std::string query = run.isFirstInThread ? run.question : rewriteQuery(run.question, history);
  checkCancellation();

  memory::AskScope scope;
  if (!run.scope.includesDictations) scope.kinds = std::set<std::string>{"meeting", "import"};
  const auto context = memory::askContext(sources_.ask, query,
                                          query != run.question ? std::optional(run.question) : std::nullopt, scope);
  if (context.degraded) std::cerr << "\u25b8 rerank unavailable \u2014 grounding on deterministic hybrid ranking\n";
  checkCancellation();

  std::map<std::string, std::string> titles;
  std::vector<std::string> lines;
  std::vector<AskCitation> offered;
  for (std::size_t n = 0; n < context.excerpts.size(); ++n) {
    const auto& row = context.excerpts[n].row;
    const std::string title = memory::documentTitle(sources_.ask.index, row.documentID, titles);
    lines.push_back("[" + std::to_string(n + 1) + "] " + title + " \u2014 " + memory::mediumDate(row.docCreatedAt) +
                    " \u2014 " + row.speaker().value_or("Speaker") + ": " + row.text);
    offered.push_back({row.documentID, title, text::graphemePrefix(row.text, 160), row.speaker(), row.tsStart,
                       row.firstSegmentID(), row.docKind});
  }
  if (lines.empty() && context.memoryLines.empty() && context.summaries.empty()) {
    partial += kNothing;
    if (onChunk) onChunk(kNothing);
    return NoAnswer{kNothing};
  }

  std::string memoryBlock;
  if (!context.summaries.empty()) memoryBlock += join(context.summaries, "\n\n") + "\n\n";
  if (!context.memoryLines.empty()) memoryBlock += "Commitments:\n" + join(context.memoryLines, "\n") + "\n\n";
  if (!lines.empty()) memoryBlock += "Excerpts from your memory:\n" + join(lines, "\n") + "\n\n";
  auto conversation = history;
  conversation.push_back(ChatMessage{.role = "user", .text = run.question});
  const Date today = sources_.ask.now ? sources_.ask.now() : Date::fromSystemClock(std::chrono::system_clock::now());
  std::string system =
      "Answer the question using ONLY the memory below. A \"Summary of \u2026\" block is a synthesized overview of a whole "
      "recording \u2014 lead with it to answer broad/overview questions directly and in depth; use the numbered excerpts "
      "for specific details and quotes. The Commitments/Facts lines are the consolidated, UP-TO-DATE memory \u2014 when an "
      "excerpt conflicts with them (e.g. an older figure), the Facts line wins. ";
  system += "Today is " + memory::fullDate(today) + ". ";
  system += "The user asking is " + (sources_.ask.askerName ? sources_.ask.askerName() : memory::askerName()) +
            " \u2014 \"I\", \"me\" and \"my\" in the question refer to them. ";
  system +=
      "Cite the [n] excerpts you use for specific claims; don't cite every line \u2014 the summary is your overview. If the "
      "memory doesn't contain the answer, say so plainly. ";
  if (context.degraded)
    system +=
        "The excerpts below were retrieved by keyword/similarity only \u2014 the relevance check was unavailable, so some "
        "may be off-topic. Use only what genuinely answers the question, and open by saying you could not fully verify "
        "the sources. ";
  system += "You are continuing a conversation; keep answers direct; use Markdown when it helps (lists, bold).";
  const std::string user =
      memoryBlock + "CONVERSATION SO FAR:\n" + conversationLines(conversation, 6, 400) + "\n\nUser: " + run.question;

  const auto pieces = sources_.ask.engine.generate({system, user}, {.temperature = 0.3, .maxTokens = 2048, .denseOnly = true});
  std::string answerText;
  try {
    while (true) {
      checkCancellation();
      auto piece = pieces->next();
      if (!piece) break;
      answerText += *piece;
      partial += *piece;
      if (onChunk) onChunk(*piece);
    }
  } catch (...) {
    pieces->cancel();
    throw;
  }
  checkCancellation();
  return Completed{answerText, memory::citations(answerText, offered), context.degraded, offered};
}

std::pair<ChatTurnOutcome, std::optional<std::string>> ChatEngine::runTurn(const ChatRun& run, const OnChunk& onChunk) {
  std::string partial;
  ChatTurnOutcome outcome;
  try {
    outcome = answer(run, partial, onChunk);
  } catch (const TessaryError& e) {
    outcome = e.isCancelled() ? ChatTurnOutcome(Stopped{partial}) : ChatTurnOutcome(Failed{failureText(e)});
  } catch (const std::exception& e) {
    outcome = Failed{failureText(e)};
  }
  auto sentence = recordOutcome(outcome, run);
  return {outcome, sentence};
}

ChatTurnOutcome ChatEngine::ask(const ChatThread& thread, bool createThread, const std::string& question,
                                ChatSourceScope scope, const OnChunk& onChunk) {
  const auto run = startRun(thread, createThread, question, scope);
  auto [outcome, sentence] = runTurn(run, onChunk);
  if (run.isFirstInThread) titleThread(thread.id, run.question);
  return outcome;
}

}  // namespace tessary::chat
