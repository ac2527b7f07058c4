// What the asking context adds beside the excerpts: the graph entries whose
// keywords match the question, and "Summary of" blocks of the recordings most
// of the chosen excerpts come from.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/Memory/RetrievedChunk.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {

// Lower-case tokens of 3+ characters that are not stop words.
std::set<std::string> keywords(std::string_view text);
// Keywords used by at least max(4, ⌈n/4⌉) of the n commitment and fact labels.
std::set<std::string> commonKeywords(const std::vector<Node>& nodes);
// Two matching question keywords, or one that matches an uncommon entry keyword.
bool keywordsMatch(const std::set<std::string>& entry, const std::set<std::string>& question,
                   const std::set<std::string>& common);
bool asksAcrossMeetings(std::string_view question);
bool asksForOverview(std::string_view question);

// One block per document with at least `minChunks` excerpts (by score sum, or
// newest first), at most `maxDocuments`, each with its newest summary.
std::vector<std::string> summaryBlocks(IndexDatabase& index, const std::vector<RetrievedChunk>& excerpts,
                                       std::size_t minChunks, std::size_t maxDocuments, bool newestFirst);

}  // namespace tessary::memory
