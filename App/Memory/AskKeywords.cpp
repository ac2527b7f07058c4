#include "App/Memory/AskKeywords.h"

#include <array>
#include <chrono>
#include <cmath>
#include <map>

#include "App/Memory/Orderings.h"
#include "App/Memory/QuestionWords.h"
#include "App/Memory/Summaries.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

constexpr std::array<std::string_view, 21> kAcrossMeetings{
    "multiple", "across", "other meeting", "another meeting", "another discussion", "other one", "different meeting",
    "several", "both", "past meetings", "previous meeting", "recent discussion", "similar topic", "all of my", "all my",
    "meetings", "discussions", "recordings", "conversations", "calls", "sessions"};
constexpr std::array<std::string_view, 14> kOverview{
    "tell me about", "tell me more", "more about", "summarize", "summary of", "overview", "what happened",
    "everything about", "recap", "brief me", "what was discussed", "what did we discuss", "walk me through",
    "give me the rundown"};
constexpr std::size_t kSummaryCharacters = 1600;

template <std::size_t N>
bool containsAny(std::string_view question, const std::array<std::string_view, N>& phrases) {
  const std::string lower = text::lowercased(question);
  for (auto phrase : phrases)
    if (lower.find(phrase) != std::string::npos) return true;
  return false;
}

// Characters of each word, for the prefix rule.
std::vector<std::string> chars(const std::string& word) {
  std::vector<std::string> out;
  const auto n = text::graphemeCount(word);
  for (std::size_t i = 0; i < n; ++i) out.push_back(text::graphemeSlice(word, i, 1));
  return out;
}

bool wordsMatch(const std::string& k, const std::string& q) {
  if (k == q) return true;
  const auto a = chars(k), b = chars(q);
  const std::size_t m = std::min(a.size(), b.size());
  if (m < 4) return false;
  std::size_t prefix = 0;
  while (prefix < m && a[prefix] == b[prefix]) ++prefix;
  return m >= 6 ? prefix + 2 >= m : prefix >= 4;
}

}  // namespace

std::set<std::string> keywords(std::string_view text) { return contentWords(text); }

std::set<std::string> commonKeywords(const std::vector<Node>& nodes) {
  std::map<std::string, std::size_t> counts;
  std::size_t n = 0;
  for (const auto& node : nodes) {
    if (node.type() == NodeType::person) continue;
    ++n;
    for (const auto& word : keywords(node.label)) ++counts[word];
  }
  if (n == 0) return {};
  const std::size_t threshold = std::max<std::size_t>(4, (n + 3) / 4);
  std::set<std::string> common;
  for (const auto& [word, count] : counts)
    if (count >= threshold) common.insert(word);
  return common;
}

bool keywordsMatch(const std::set<std::string>& entry, const std::set<std::string>& question,
                   const std::set<std::string>& common) {
  std::size_t hits = 0;
  bool uncommon = false;
  for (const auto& q : question) {
    // Sets iterate in order, so the first match is always the same one.
    for (const auto& k : entry) {
      if (!wordsMatch(k, q)) continue;
      ++hits;
      if (!common.contains(k)) uncommon = true;
      break;
    }
  }
  return hits >= 2 || uncommon;
}

bool asksAcrossMeetings(std::string_view question) { return containsAny(question, kAcrossMeetings); }
bool asksForOverview(std::string_view question) { return containsAny(question, kOverview); }

std::vector<std::string> summaryBlocks(IndexDatabase& index, const std::vector<RetrievedChunk>& excerpts,
                                       std::size_t minChunks, std::size_t maxDocuments, bool newestFirst) {
  // Tallied in order of first appearance, so equal sums keep that order.
  std::vector<DocumentTally> tallies;
  std::map<std::string, std::size_t> slot;
  for (const auto& e : excerpts) {
    const auto [it, added] = slot.try_emplace(e.row.documentID, tallies.size());
    if (added) tallies.push_back({e.row.documentID, 0, 0});
    auto& t = tallies[it->second];
    ++t.count;
    t.score += e.score;
  }
  std::vector<DocumentTally> kept;
  for (const auto& t : tallies)
    if (static_cast<std::size_t>(t.count) >= minChunks) kept.push_back(t);
  stableOrder(kept, documentTallyPrecedes);
  if (kept.size() > maxDocuments) kept.resize(maxDocuments);

  std::vector<std::string> ids;
  for (const auto& t : kept) ids.push_back(t.key);
  if (newestFirst && !ids.empty()) {
    std::map<std::string, Date> dates;
    std::map<std::string, DocumentTally> byID;
    for (const auto& t : kept) {
      byID[t.key] = t;
      if (const auto d = index.document(DocumentID(t.key))) dates[t.key] = d->createdAt;
    }
    std::stable_sort(ids.begin(), ids.end(),
                     [&](const std::string& a, const std::string& b) { return newestDocumentPrecedes(a, b, dates, byID); });
  }
  std::vector<std::string> blocks;
  for (const auto& id : ids) {
    const auto summary = latestSummary(index, DocumentID(id));
    if (!summary || summary->empty()) continue;
    const auto doc = index.document(DocumentID(id));
    const std::string title = doc ? doc->title : "Document";
    const Date date = doc ? doc->createdAt : Date::fromSystemClock(std::chrono::system_clock::now());
    blocks.push_back("Summary of " + title + " (" + mediumDate(date) + "):\n" + text::graphemePrefix(*summary, kSummaryCharacters));
  }
  return blocks;
}

}  // namespace tessary::memory
