// The retrieval index's chunk rows and document representations from the
// command line: "--reindex-chunks" and "--reindex-docreps" bring them up to
// date and report; "--chunk-stats" only reads and prints size statistics of
// turns, chunks and representations side by side.
#pragma once

#include <string>
#include <vector>

#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runReindexChunksVerb(const HeadlessServices& services);
void runReindexDocRepsVerb(const HeadlessServices& services);
void runChunkStatsVerb(const HeadlessServices& services);

// "  [3/10] doc_0123456789ab…" on standard error.
void printIndexingProgress(std::size_t position, std::size_t total, const std::string& documentID);

// One statistics block: row count, characters, mean and longest, the share of
// characters past 1000 and 240 of their row, and the vector bytes.
std::string textSizeBlock(const std::string& title, const std::vector<std::string>& texts, std::int64_t vectorBytes);

}  // namespace tessary::headless
