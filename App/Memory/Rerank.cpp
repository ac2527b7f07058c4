#include "App/Memory/Rerank.h"

#include <charconv>
#include <set>

#include "Core/Text/Text.h"
#include "Inference/Engine/LanguageEngine.h"

namespace tessary::memory {
namespace {

constexpr const char* kSystem =
    "You select the memory excerpts that genuinely help answer the question. Reply with the numbers of the relevant "
    "excerpts, most relevant first, comma-separated (e.g. \"3, 1, 7\"). Include only excerpts that actually bear on "
    "the question \u2014 picking just one or two is fine. If NONE of them are relevant, reply with the single word "
    "NONE. Output numbers or NONE only.";

}  // namespace

RerankOutcome parseRerankReply(std::string_view reply, const std::vector<RetrievedChunk>& candidates, std::size_t keep) {
  std::vector<std::size_t> numbers;
  std::size_t i = 0;
  while (i < reply.size()) {
    if (reply[i] < '0' || reply[i] > '9') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < reply.size() && reply[end] >= '0' && reply[end] <= '9') ++end;
    long long n = 0;
    const auto [ptr, ec] = std::from_chars(reply.data() + i, reply.data() + end, n);
    if (ec == std::errc() && n >= 1 && static_cast<std::size_t>(n) <= candidates.size())
      numbers.push_back(static_cast<std::size_t>(n));
    i = end;
  }
  RerankOutcome outcome;
  if (!numbers.empty()) {
    std::set<std::size_t> seen;
    for (const auto n : numbers) {
      if (outcome.ranked.size() >= keep) break;
      if (seen.insert(n).second) outcome.ranked.push_back(candidates[n - 1]);
    }
    outcome.kind = RerankOutcome::Kind::ranked;
    return outcome;
  }
  outcome.kind = text::uppercased(reply).find("NONE") != std::string::npos ? RerankOutcome::Kind::none
                                                                          : RerankOutcome::Kind::failed;
  return outcome;
}

RerankOutcome rerank(inference::LanguageEngine& engine, const std::string& question,
                     const std::vector<RetrievedChunk>& candidates, std::size_t keep) {
  if (candidates.empty()) return {};
  std::string block;
  for (std::size_t n = 0; n < candidates.size(); ++n)
    block += "[" + std::to_string(n + 1) + "] " + candidates[n].row.indexText + "\n";
  const inference::Prompt prompt{kSystem, "Question: " + question + "\n\nExcerpts:\n" + block + "\nAnswer:"};
  inference::GenOptions options{.temperature = 0, .maxTokens = 80, .denseOnly = true, .enforcesMaxTokens = false};
  std::string reply;
  try {
    reply = inference::collectText(engine.generate(prompt, options));
  } catch (const std::exception&) {
    return {RerankOutcome::Kind::failed, {}};
  }
  return parseRerankReply(reply, candidates, keep);
}

}  // namespace tessary::memory
