// The long path of a content action: map each window to a summary, combine
// the summaries, then reduce in one prompt or write section by section.
#include <cstdio>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Pipelines/Content/ContentActionPipeline.h"
#include "Pipelines/Content/RecordChunking.h"
#include "Pipelines/Content/WordCounts.h"

namespace tessary {

namespace {

constexpr std::string_view kNotDiscussed = "Not discussed.";

void writeProgressLine(const std::string& line) {
  const std::string text = "[ContentActionPipeline] " + line + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string ContentActionPipeline::readLongRecord(const std::string& transcript, const OutputKind& kind,
                                                  const LongRecordReading& plan,
                                                  const std::optional<std::string>& preparation) const {
  const std::vector<std::string> windows = plan.chunk(transcript, chunkWords());
  const auto count = static_cast<std::int64_t>(windows.size());
  writeProgressLine("map-reduce: " + std::to_string(count) + " windows \u2192 reduce");

  std::vector<WindowResult> results;
  for (std::int64_t part = 1; part <= count; ++part) {
    const std::string& window = windows[static_cast<std::size_t>(part - 1)];
    const std::string lead =
        part == 1 ? std::string()
                  : longrecord::leadText(windows[static_cast<std::size_t>(part - 2)], plan.leadWords);
    std::string summary = generateTrimmed(kind, plan.contextualWindowPrompt(part, count, window, lead));
    if (!summary.empty()) results.push_back(WindowResult{window, std::move(summary)});
  }
  if (results.empty()) {
    throw TessaryError::unsupported("ContentActionPipeline: map-reduce produced no window summaries");
  }

  const std::string combined = plan.combineWindows(results);
  if (plan.sections && longrecord::whitespaceWordCount(combined) > plan.sectionedAboveWords) {
    return writeBySection(combined, results, kind, plan, preparation);
  }
  return plan.finish(generateTrimmed(kind, promptBuilder_(kind, preparedText(combined, preparation))));
}

std::string ContentActionPipeline::writeBySection(const std::string& combined,
                                                  const std::vector<WindowResult>& results,
                                                  const OutputKind& kind, const LongRecordReading& plan,
                                                  const std::optional<std::string>& preparation) const {
  writeProgressLine("record of " + std::to_string(longrecord::whitespaceWordCount(combined)) +
                    " words \u2192 written by section");

  struct Group {
    std::string heading;
    std::vector<std::string> parts;
  };
  std::vector<Group> groups;
  for (const RecordSection& section : (*plan.sections)(results)) {
    const std::string answer =
        generateRaw(kind, promptBuilder_(kind, preparedText(section.record, preparation)));
    std::string part = longrecord::cleanSection(answer, section.heading);
    if (groups.empty() || groups.back().heading != section.heading)
      groups.push_back(Group{section.heading, {}});
    groups.back().parts.push_back(std::move(part));
  }

  std::string text;
  for (const Group& group : groups) {
    if (!text.empty()) text += "\n\n";
    text += "## " + group.heading + "\n";
    std::string body;
    for (const std::string& part : group.parts) {
      if (part == kNotDiscussed) continue;
      if (!body.empty()) body += "\n";
      body += part;
    }
    text += body.empty() ? std::string(kNotDiscussed) : body;
  }
  return plan.finish(text);
}

}  // namespace tessary
