#include "Modes/Clinical/PlanThreads.h"

#include <optional>

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"
#include "Modes/Clinical/ClinicalText.h"
#include "Modes/Clinical/CueLists.h"
#include "Modes/Clinical/FactRendering.h"

namespace tessary::ClinicalNotePrompts {

namespace {

using detail::quoted;

// One proposal with what happened to it. `words` gathers the proposal's and
// its answers' words for matching later replies and for the plan-step test.
struct PlanThread {
  std::int64_t turn;
  std::string speaker;
  std::string text;
  std::vector<std::string> answers;
  bool now;
  bool later;
  std::string words;
};

// A reply may name the turn it answers ("accepted T5"); a number that does not
// fit is no reference.
std::optional<std::int64_t> referencedTurn(const EvidenceFact& reply) {
  static const text::Regex turnReference("t\\d+");
  const auto match = turnReference.firstMatch(text::lowercased(reply.fact));
  if (!match) return std::nullopt;
  return detail::parseDecimal(std::string_view(match->whole().text).substr(1));
}

// A thread at most three turns before the reply, or any later one.
bool recentEnough(std::int64_t threadTurn, std::int64_t replyTurn) {
  if (threadTurn >= replyTurn) return true;
  // Unsigned so that no pair of turns overflows.
  return static_cast<std::uint64_t>(replyTurn) - static_cast<std::uint64_t>(threadTurn) < 4;
}

PlanThread* threadAnswered(std::vector<PlanThread>& threads, const PlanItem& reply) {
  if (const auto referenced = referencedTurn(reply.fact); referenced && *referenced <= reply.turn) {
    for (auto thread = threads.rbegin(); thread != threads.rend(); ++thread) {
      if (thread->turn == *referenced && thread->speaker != reply.speaker) return &*thread;
    }
  }
  // Else the latest proposal by the other speaker close enough before the reply.
  for (auto thread = threads.rbegin(); thread != threads.rend(); ++thread) {
    if (thread->speaker != reply.speaker && recentEnough(thread->turn, reply.turn)) return &*thread;
  }
  return nullptr;
}

bool hasThread(const std::vector<PlanThread>& threads, std::int64_t turn, const std::string& speaker) {
  for (const auto& thread : threads) {
    if (thread.turn == turn && thread.speaker == speaker) return true;
  }
  return false;
}

void addProposal(std::vector<PlanThread>& threads, const PlanItem& item) {
  const auto [now, step] = proposalTiming(item.fact);
  const bool explicitlyLater =
      text::lowercased(detail::trimmingSpacesAndTabs(item.fact.fact)).starts_with("later:");
  const std::string turn = std::to_string(item.turn);
  const std::string text =
      now ? factWithQuote(step)
          : "Proposal by " + item.speaker + " (T" + turn + "): " + proposalWithQuote(step);
  const std::string words = detail::lowerStraight(step.fact + " " + step.quote);

  for (auto& thread : threads) {
    if (thread.turn == item.turn && thread.speaker == item.speaker) {
      // A reply's counter-proposal, now stated as a proposal of its own.
      thread.text = text;
      thread.now = now;
      thread.later = thread.later || explicitlyLater;
      thread.words += " " + words;
      return;
    }
  }
  threads.push_back({item.turn, item.speaker, text, {}, now, explicitlyLater, words});
}

void addReply(std::vector<PlanThread>& threads, std::vector<RecordEntry>& reported, const PlanItem& item) {
  const std::string answer = replyAnswer(item.fact);
  const std::string turn = std::to_string(item.turn);
  PlanThread* thread = threadAnswered(threads, item);
  if (!thread) {
    // An answer to nothing we know of is still something the speaker said.
    reported.push_back(
        {item.turn, "- " + item.speaker + " (reported, T" + turn + "): " + factWithQuote(item.fact)});
    return;
  }

  thread->answers.push_back(item.speaker + " " + answer + " (T" + turn + "): " + quoted(item.fact.quote));
  const std::string wordsBefore = thread->words;
  const bool threadIsForNow = thread->now;
  thread->words += " " + detail::lowerStraight(item.fact.quote);
  // `thread` may dangle once a thread is appended below.

  if (answer == "turned it down" && !threadIsForNow) {
    threads.push_back({item.turn,
                       item.speaker,
                       "Asked for instead by " + item.speaker + " (T" + turn + "), turning down " +
                           "the proposal before: " + quoted(item.fact.quote),
                       {},
                       false,
                       true,
                       ""});
    return;
  }
  if (proposesSomethingElse(item.fact.quote, wordsBefore) && !hasThread(threads, item.turn, item.speaker)) {
    threads.push_back({item.turn,
                       item.speaker,
                       "Also proposed by " + item.speaker + " (T" + turn + "), in the same turn as " +
                           "their answer: " + quoted(item.fact.quote),
                       {},
                       false,
                       true,
                       ""});
  }
}

std::string planLine(const PlanThread& thread) {
  std::string line = "- " + thread.text + " Answers: ";
  if (thread.answers.empty()) return line + "none recorded.";
  for (std::size_t i = 0; i < thread.answers.size(); ++i) {
    if (i > 0) line += "; ";
    line += thread.answers[i];
  }
  return line + ".";
}

}  // namespace

PlanThreads planThreads(const std::vector<PlanItem>& items) {
  std::vector<PlanThread> threads;
  PlanThreads result;
  for (const auto& item : items) {
    if (item.fact.kind == EvidenceKind::proposal) {
      addProposal(threads, item);
    } else {
      addReply(threads, result.reportedEntries, item);
    }
  }
  for (const auto& thread : threads) {
    if (thread.now) {
      result.techniqueEntries.push_back({thread.turn, "- " + thread.speaker + " (technique, T" +
                                                          std::to_string(thread.turn) + "): " + thread.text});
    } else {
      result.planLines.push_back(
          {planLine(thread), thread.later || detail::holdsAny(thread.words, cues::planStepCues)});
    }
  }
  return result;
}

}  // namespace tessary::ClinicalNotePrompts
