#include "App/Memory/Extraction.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "App/Memory/ChunkPacking.h"
#include "App/Memory/ExtractionWrite.h"
#include "Core/Base/TessaryError.h"
#include "Core/Log/Log.h"
#include "Core/Text/Text.h"
#include "Inference/Engine/LanguageEngine.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

constexpr std::size_t kChunkWords = 1200;
constexpr std::int64_t kAnswerTokens = 2048;

constexpr const char* kListInstruction =
    "List EVERY action item, commitment, or agreed next step in this meeting — who will do what, for whom, and any "
    "deadline. One per line. If there are none, output \"none\".";
constexpr const char* kListSystemPrompt =
    "You read a meeting transcript and list its action items. Be thorough and concrete. Output plain text, one "
    "action item per line, no preamble.";
constexpr const char* kTranscriptHeader = "\n\nTRANSCRIPT:\n";
constexpr const char* kActionItemsHeader = "\n\nACTION ITEMS:\n";
constexpr const char* kNoActionItems = "(none listed — extract directly from the transcript)";
constexpr const char* kStructuredInstruction =
    "Convert each ACTION ITEM below into a JSON commitment, list the people in the meeting, and extract the "
    "meeting's KEY FACTS.\n"
    "`text` = a short, clean imperative task (e.g. \"Send the 18-month financial projections to the investors\") — "
    "never a verbatim quote. `owed_by` = the person who will do it, `owed_to` = who it's for (use the speaker "
    "names), `due` = the deadline if stated, `segment` = the [index] of the transcript turn it came from. Skip "
    "anything that isn't a genuine commitment.\n"
    "KEY FACTS are the things worth remembering that are NOT action items: decisions made (\"we chose the "
    "syndicate route\"), stated preferences (\"Sam prefers async updates\"), and important details (numbers, "
    "budgets, dates, plans, personal details). For each fact: `text` = a short, self-contained statement (never a "
    "verbatim quote), `kind` = one of \"decision\", \"preference\", or \"detail\", `subject` = the person or topic "
    "it's about (null if none), `segment` = the [index] of the transcript turn it came from. Skip small talk.\n"
    "JSON: "
    "{\"people\":[{\"name\":string,\"role\":string|null}],\"commitments\":[{\"text\":string,\"owed_by\":string|"
    "null,\"owed_to\":string|null,\"due\":string|null,\"segment\":number|null}],\"facts\":[{\"text\":string,"
    "\"kind\":\"decision|preference|detail\",\"subject\":string|null,\"segment\":number|null}]}\n"
    "\n"
    "When an owner/subject name matches an attendee below, use that exact spelling.";

bool isNone(const std::string& text) { return text::lowercased(text) == "none"; }

std::string joined(const std::vector<std::string>& lines, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += separator;
    out += lines[i];
  }
  return out;
}

struct ObserverList {
  std::mutex mutex;
  std::vector<std::weak_ptr<ExtractionObserver>> observers;
};

ObserverList& observerList() {
  static ObserverList list;
  return list;
}

void announce(const DocumentID& document) {
  std::vector<std::shared_ptr<ExtractionObserver>> live;
  {
    ObserverList& list = observerList();
    std::lock_guard lock(list.mutex);
    std::erase_if(list.observers, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : list.observers) {
      if (auto observer = weak.lock()) live.push_back(std::move(observer));
    }
  }
  for (const auto& observer : live) (*observer)(document);
}

// The second pass over consecutive groups of chunks whose prompts fit the
// engine's context with room for the answer; one group when all of it fits.
struct PassGroup {
  std::vector<std::string> items;
  std::vector<std::string> lines;
};

std::vector<PassGroup> passGroups(const std::vector<std::vector<std::string>>& chunks,
                                  const std::vector<std::vector<std::string>>& chunkItems, const std::string& attendees,
                                  std::int64_t contextTokens) {
  const auto fits = [&](const PassGroup& g) {
    const std::string prompt = std::string(kStructuredSystemPrompt) + kStructuredSchema +
                               structuredPrompt(attendees, g.items, joined(g.lines, "\n"));
    return static_cast<std::int64_t>(chunking::estimateTokens(prompt)) + kAnswerTokens <= contextTokens;
  };
  std::vector<PassGroup> groups(1);
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    PassGroup grown = groups.back();
    std::ranges::copy(chunkItems[c], std::back_inserter(grown.items));
    std::ranges::copy(chunks[c], std::back_inserter(grown.lines));
    if (groups.back().lines.empty() || fits(grown)) {
      groups.back() = std::move(grown);
    } else {
      groups.push_back(PassGroup{chunkItems[c], chunks[c]});
    }
  }
  return groups;
}

}  // namespace

const char* const kStructuredSystemPrompt =
    "You convert a meeting's action items into structured JSON, grounding each in the transcript. Each transcript "
    "line is one speaker turn, prefixed with its [segment] index and the speaker's name. Respond with ONLY valid "
    "JSON.";
const char* const kStructuredSchema =
    "{\"people\":[{\"name\":\"string\",\"role\":\"string\"}],\"commitments\":[{\"text\":\"string\",\"owed_by\":"
    "\"string\",\"owed_to\":\"string\",\"due\":\"string\",\"segment\":0}],\"facts\":[{\"text\":\"string\",\"kind\":"
    "\"string\",\"subject\":\"string\",\"segment\":0}]}";

Extracted Extracted::fromJson(const json::Decoder& d) {
  Extracted out;
  for (const json::Decoder& p : d.at("people").elements())
    out.people.push_back({p.get<std::string>("name"), p.getOptional<std::string>("role")});
  for (const json::Decoder& c : d.at("commitments").elements()) {
    out.commitments.push_back({c.get<std::string>("text"), c.getOptional<std::string>("owed_by"),
                               c.getOptional<std::string>("owed_to"), c.getOptional<std::string>("due"),
                               c.getOptional<std::int64_t>("segment")});
  }
  if (auto facts = d.optional("facts")) {
    for (const json::Decoder& f : facts->elements()) {
      out.facts.push_back({f.get<std::string>("text"), f.getOptional<std::string>("kind"),
                           f.getOptional<std::string>("subject"), f.getOptional<std::int64_t>("segment")});
    }
  }
  return out;
}

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> transcriptLines(const std::vector<Segment>& segments) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string text = text::trimmingWhitespaceAndNewlines(segments[i].text);
    if (text.empty()) continue;
    if (i > 0 && !lines.empty() && segments[i - 1].speaker == segments[i].speaker) {
      lines.back() += " " + text;
      continue;
    }
    const std::string& speaker = segments[i].speaker ? *segments[i].speaker : "";
    lines.push_back("[" + std::to_string(i) + "] " + (segments[i].speaker ? speaker + ": " : "") + text);
  }
  return lines;
}

std::vector<std::vector<std::string>> extractionChunks(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> chunks;
  std::vector<std::string> open;
  std::size_t words = 0;
  for (const std::string& line : lines) {
    if (words >= kChunkWords && !open.empty()) {
      chunks.push_back(std::move(open));
      open.clear();
      words = 0;
    }
    open.push_back(line);
    words += splitWords(line).size();
  }
  if (!open.empty()) chunks.push_back(std::move(open));
  return chunks;
}

std::string attendeeLine(const std::vector<std::string>& attendees) {
  std::vector<std::string> names;
  for (const std::string& name : attendees) {
    if (std::string trimmed = text::trimmingWhitespaceAndNewlines(name); !trimmed.empty()) names.push_back(trimmed);
  }
  if (names.empty()) return "";
  return "\nKnown attendees (candidate NAME SPELLINGS for owners only — NOT evidence; do NOT create any item from "
         "this list, and skip an attendee who is not actually in the transcript): " +
         joined(names, ", ");
}

std::string listActionItems(inference::LanguageEngine& engine, const std::vector<std::string>& lines,
                            const std::string& attendeesLine) {
  const inference::Prompt prompt{.system = kListSystemPrompt,
                                 .user = kListInstruction + attendeesLine + kTranscriptHeader + joined(lines, "\n")};
  const inference::GenOptions options{.temperature = 0.3, .maxTokens = 2048, .denseOnly = true,
                                      .enforcesMaxTokens = false, .thinking = std::nullopt};
  try {
    return text::trimmingWhitespaceAndNewlines(inference::collectText(engine.generate(prompt, options)));
  } catch (const std::exception& e) {
    log::line(std::string("[extract] action items of one chunk dropped: ") + e.what());
    return "";
  }
}

void collectActionItems(const std::string& answer, std::vector<std::string>& items, std::vector<std::string>& seen) {
  if (answer.empty() || isNone(answer)) return;
  std::size_t start = 0;
  while (start <= answer.size()) {
    const std::size_t end = std::min(answer.find('\n', start), answer.size());
    const std::string piece = text::trimmingWhitespaceAndNewlines(std::string_view(answer).substr(start, end - start));
    start = end + 1;
    if (piece.empty() || isNone(piece)) continue;
    const std::string folded = text::lowercased(piece);
    if (std::ranges::find(seen, folded) != seen.end()) continue;
    seen.push_back(folded);
    items.push_back(piece);
  }
}

std::string structuredPrompt(const std::string& attendeesLine, const std::vector<std::string>& actionItems,
                             const std::string& transcript) {
  return kStructuredInstruction + attendeesLine + kActionItemsHeader +
         (actionItems.empty() ? std::string(kNoActionItems) : joined(actionItems, "\n")) + kTranscriptHeader +
         transcript;
}

ExtractionResult extract(const ExtractionSources& sources, const DocumentID& documentID,
                         const std::vector<std::string>& attendees) {
  IndexDatabase& index = sources.index;
  const SourceSnapshot snapshot = index.snapshot(documentID);
  std::vector<Segment> segments;
  try {
    segments = index.segments(documentID);
  } catch (const std::exception& e) {
    log::line(std::string("[extract] segments unreadable, extracting none: ") + e.what());
  }
  const std::optional<Document> document = index.documentStrict(documentID);
  if (!document) throw TessaryError::invalidInput("That recording is no longer in the library");

  const std::vector<std::string> lines = transcriptLines(segments);
  if (lines.empty()) throw TessaryError::invalidInput("No transcript to extract from");
  const std::string attendees_ = attendeeLine(attendees);

  const auto chunks = extractionChunks(lines);
  std::vector<std::vector<std::string>> chunkItems(chunks.size());
  std::vector<std::string> seen;
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    collectActionItems(listActionItems(sources.engine, chunks[c], attendees_), chunkItems[c], seen);
  }

  Extracted answer;
  for (const PassGroup& group : passGroups(chunks, chunkItems, attendees_, sources.contextTokens)) {
    const inference::Prompt prompt{.system = kStructuredSystemPrompt,
                                   .user = structuredPrompt(attendees_, group.items, joined(group.lines, "\n"))};
    Extracted part = inference::generateStructured<Extracted>(sources.engine, prompt,
                                                              inference::JSONSchema{kStructuredSchema}, "Extracted");
    std::ranges::move(part.people, std::back_inserter(answer.people));
    std::ranges::move(part.commitments, std::back_inserter(answer.commitments));
    std::ranges::move(part.facts, std::back_inserter(answer.facts));
  }

  const Date now = sources.now ? sources.now() : Date::fromSystemClock(std::chrono::system_clock::now());
  ExtractionResult result = writeExtraction(index, answer, *document, segments, snapshot, sources.calendar, now);
  announce(documentID);
  return result;
}

std::shared_ptr<void> observeExtractions(ExtractionObserver observer) {
  auto held = std::make_shared<ExtractionObserver>(std::move(observer));
  ObserverList& list = observerList();
  std::lock_guard lock(list.mutex);
  list.observers.push_back(held);
  return held;
}

}  // namespace tessary::memory
