#include "Pipelines/Content/LongRecordReading.h"

#include <utility>

#include "Pipelines/Content/RecordChunking.h"

namespace tessary {

LongRecordReading::LongRecordReading(ContextualWindowPrompt contextualWindowPrompt,
                                     CombineWindows combineWindows, Chunk chunk, bool readsEveryRecord,
                                     std::int64_t leadWords, std::optional<Sections> sections,
                                     std::int64_t sectionedAboveWords, Finish finish)
    : contextualWindowPrompt(std::move(contextualWindowPrompt)),
      combineWindows(std::move(combineWindows)),
      chunk(std::move(chunk)),
      readsEveryRecord(readsEveryRecord),
      leadWords(leadWords),
      sections(std::move(sections)),
      sectionedAboveWords(sectionedAboveWords),
      finish(std::move(finish)) {}

LongRecordReading::LongRecordReading(WindowPrompt windowPrompt, Combine combine)
    : LongRecordReading([windowPrompt = std::move(windowPrompt)](
                            std::int64_t part, std::int64_t count, const std::string& window,
                            const std::string&) { return windowPrompt(part, count, window); },
                        [combine = std::move(combine)](const std::vector<WindowResult>& results) {
                          std::vector<std::string> summaries;
                          summaries.reserve(results.size());
                          for (const auto& result : results) summaries.push_back(result.result);
                          return combine(summaries);
                        },
                        [](const std::string& record, std::int64_t maxWords) {
                          return longrecord::chunkLines(record, maxWords);
                        },
                        false, 0, std::nullopt, std::numeric_limits<std::int64_t>::max(),
                        [](const std::string& text) { return text; }) {}

std::string LongRecordReading::windowPrompt(std::int64_t part, std::int64_t count,
                                            const std::string& window) const {
  return contextualWindowPrompt(part, count, window, std::string());
}

std::string LongRecordReading::combine(const std::vector<std::string>& summaries) const {
  std::vector<WindowResult> results;
  results.reserve(summaries.size());
  for (const auto& summary : summaries) results.push_back(WindowResult{std::string(), summary});
  return combineWindows(results);
}

std::string LongRecordReading::meetingWindowPrompt(std::int64_t part, std::int64_t count,
                                                   const std::string& window) {
  return "This is part " + std::to_string(part) + " of " + std::to_string(count) +
         " of a long meeting transcript. Summarize THIS part only \u2014 capture decisions, action items "
         "(with "
         "owners + dates), and key points. Be concise and factual; no preamble.\n\nTranscript part " +
         std::to_string(part) + ":\n" + window;
}

std::string LongRecordReading::meetingCombine(const std::vector<std::string>& summaries) {
  std::string text = "Ordered section summaries of a long meeting:\n\n";
  for (std::size_t j = 0; j < summaries.size(); ++j) {
    if (j > 0) text += "\n\n";
    text += "\u2014 Section " + std::to_string(j + 1) + " \u2014\n" + summaries[j];
  }
  return text;
}

const LongRecordReading& LongRecordReading::meetingSummaries() {
  static const LongRecordReading plan(&LongRecordReading::meetingWindowPrompt,
                                      &LongRecordReading::meetingCombine);
  return plan;
}

}  // namespace tessary
