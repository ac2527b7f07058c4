// Search normalisation runs on every chunk the index stores and on every query.
#include <benchmark/benchmark.h>

#include <string>

#include "Core/Text/TextNormalizer.h"

namespace {

std::string meetingParagraph() {
  return "In the third quarter revenue grew 12% to $1,200,000.50 while costs in Q4 stay flat; "
         "the team in Pune budgets ₹5,00,000 and Berlin €20,000 for quarter two. Außerdem: Überblick. ";
}

// Ordinary speech: some words of the rules ("one", "q" in "question") but
// few amounts.
std::string plainParagraph() {
  return "So the question is whether someone on the team can take that one on before Friday, "
         "and honestly I think we should ask Maria first because she knows the vendor. ";
}

void run(benchmark::State& state, std::string (*paragraph)()) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += paragraph();
  for (auto _ : state) benchmark::DoNotOptimize(tessary::TextNormalizer::forSearch(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_TextNormalizerForSearch_AmountsAndQuarters(benchmark::State& state) {
  run(state, meetingParagraph);
}
void BM_TextNormalizerForSearch_PlainSpeech(benchmark::State& state) {
  run(state, plainParagraph);
}
BENCHMARK(BM_TextNormalizerForSearch_AmountsAndQuarters)->Arg(200)->Arg(2000)->Arg(20000);
BENCHMARK(BM_TextNormalizerForSearch_PlainSpeech)->Arg(200)->Arg(2000)->Arg(20000);

}  // namespace
