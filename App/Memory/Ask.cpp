#include <chrono>

#include "App/Memory/AskerName.h"
#include "App/Memory/Asking.h"
#include "App/Memory/Summaries.h"
#include "Core/Text/Text.h"
#include "Inference/Engine/LanguageEngine.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

constexpr std::size_t kQuoteCharacters = 160;
constexpr const char* kEmptyMemory =
    "Nothing in your memory that matches that. Try recording or importing something, then ask again.";

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

TextPieces finishedWith(std::string piece) {
  auto channel = Channel<std::string>::make();
  channel->send(std::move(piece));
  channel->finish();
  return channel;
}

}  // namespace

std::string documentTitle(IndexDatabase& index, const std::string& documentID, std::map<std::string, std::string>& cache) {
  if (const auto it = cache.find(documentID); it != cache.end()) return it->second;
  const auto doc = index.document(DocumentID(documentID));
  return cache[documentID] = doc ? doc->title : "Document";
}

std::string fullDate(Date date) { return text::localizedDate(date.unixSeconds(), text::DateStyle::full); }

AskAnswer ask(const AskSources& sources, const std::string& question, const std::vector<ConversationTurn>& history,
              const AskScope& scope) {
  // 1. Follow-ups retrieve with the last two questions in front.
  std::string retrievalQuery = question;
  if (!history.empty()) {
    const std::size_t from = history.size() >= 2 ? history.size() - 2 : 0;
    std::vector<std::string> earlier;
    for (std::size_t i = from; i < history.size(); ++i) earlier.push_back(history[i].question);
    retrievalQuery = join(earlier, " ") + " " + question;
  }
  const AskContext context = retrievalQuery != question
                                 ? askContext(sources, retrievalQuery, question, scope)
                                 : askContext(sources, question, std::nullopt, scope);

  // 2. Numbered excerpts and their citations.
  AskAnswer answer;
  answer.degraded = context.degraded;
  std::map<std::string, std::string> titles;
  std::vector<std::string> excerptLines;
  for (std::size_t n = 0; n < context.excerpts.size(); ++n) {
    const auto& row = context.excerpts[n].row;
    const std::string title = documentTitle(sources.index, row.documentID, titles);
    excerptLines.push_back("[" + std::to_string(n + 1) + "] " + title + " \u2014 " + mediumDate(row.docCreatedAt) + " \u2014 " +
                           row.speaker().value_or("Speaker") + ": " + row.text);
    answer.citations.push_back({.documentID = row.documentID,
                                .title = title,
                                .quote = text::graphemePrefix(row.text, kQuoteCharacters),
                                .speaker = row.speaker(),
                                .time = row.tsStart,
                                .segmentID = row.firstSegmentID(),
                                .docKind = row.docKind});
  }

  // 3. Nothing to answer from.
  if (excerptLines.empty() && context.memoryLines.empty() && context.summaries.empty() && history.empty()) {
    answer.citations.clear();
    answer.pieces = finishedWith(kEmptyMemory);
    return answer;
  }

  // 4. The user text.
  std::string user;
  if (!context.summaries.empty()) user += join(context.summaries, "\n\n") + "\n\n";
  if (!context.memoryLines.empty()) user += "Commitments:\n" + join(context.memoryLines, "\n") + "\n\n";
  if (!excerptLines.empty()) user += "Excerpts from your memory:\n" + join(excerptLines, "\n") + "\n\n";
  if (!history.empty()) {
    std::vector<std::string> turns;
    for (std::size_t i = history.size() >= 3 ? history.size() - 3 : 0; i < history.size(); ++i)
      turns.push_back("Q: " + history[i].question + "\nA: " + history[i].answer);
    user += "Earlier in this conversation:\n" + join(turns, "\n") + "\n\n";
  }
  user += "Question: " + question;

  // 5. The system text.
  const Date now = sources.now ? sources.now() : Date::fromSystemClock(std::chrono::system_clock::now());
  std::string system =
      "Answer the question using ONLY the memory below. A \"Summary of \u2026\" block is a synthesized overview of a whole "
      "recording \u2014 lead with it to answer broad/overview questions directly and in depth; use the numbered excerpts "
      "for specific details and quotes. The Commitments/Facts lines are the consolidated, UP-TO-DATE memory \u2014 when an "
      "excerpt conflicts with them (e.g. an older figure), the Facts line wins. ";
  system += "Today is " + fullDate(now) + ". ";
  system += "The user asking is " + (sources.askerName ? sources.askerName() : askerName()) +
            " \u2014 \"I\", \"me\" and \"my\" in the question refer to them. ";
  if (!history.empty())
    system += "This is a follow-up in an ongoing conversation \u2014 resolve references against the earlier turns. ";
  if (context.degraded)
    system +=
        "The excerpts below were retrieved by keyword/similarity only \u2014 the relevance check was unavailable, so some "
        "may be off-topic. Use only what genuinely answers the question, and open by saying you could not fully verify "
        "the sources. ";
  system +=
      "Cite the [n] excerpts you use for specific claims; don't cite every line \u2014 the summary is your overview. If "
      "the memory doesn't contain the answer, say so plainly.";

  // 6. The answer streams straight from the engine.
  answer.pieces = sources.engine.generate({system, user},
                                          {.temperature = 0.3, .maxTokens = 2048, .denseOnly = true, .enforcesMaxTokens = false});
  return answer;
}

}  // namespace tessary::memory
