// How one kind of output reads a record too long for one prompt: the map
// prompt of each window, how window summaries combine, how the record is cut,
// and whether the combined record is written section by section.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// One window and its summary.
struct WindowResult {
  std::string window;
  std::string result;

  bool operator==(const WindowResult&) const = default;
};

// What one section of a long note is written from.
struct RecordSection {
  std::string heading;
  std::string record;

  bool operator==(const RecordSection&) const = default;
};

struct LongRecordReading {
  // (part number from 1, part count, window text, lead) → map prompt.
  using ContextualWindowPrompt = std::function<std::string(
      std::int64_t part, std::int64_t count, const std::string& window, const std::string& lead)>;
  using CombineWindows = std::function<std::string(const std::vector<WindowResult>&)>;
  using Chunk = std::function<std::vector<std::string>(const std::string& record, std::int64_t maxWords)>;
  using Sections = std::function<std::vector<RecordSection>(const std::vector<WindowResult>&)>;
  using Finish = std::function<std::string(const std::string&)>;
  using WindowPrompt =
      std::function<std::string(std::int64_t part, std::int64_t count, const std::string& window)>;
  using Combine = std::function<std::string(const std::vector<std::string>& summaries)>;

  ContextualWindowPrompt contextualWindowPrompt;
  CombineWindows combineWindows;
  Chunk chunk;
  bool readsEveryRecord = false;
  std::int64_t leadWords = 0;            // 0 or less hands no lead on
  std::optional<Sections> sections;      // absent: always reduced in one prompt
  std::int64_t sectionedAboveWords = 0;  // whitespace words of the combined record
  Finish finish;

  LongRecordReading(ContextualWindowPrompt contextualWindowPrompt, CombineWindows combineWindows, Chunk chunk,
                    bool readsEveryRecord, std::int64_t leadWords, std::optional<Sections> sections,
                    std::int64_t sectionedAboveWords, Finish finish);

  // A plan without lead or sections, cut by lines, finished unchanged.
  LongRecordReading(WindowPrompt windowPrompt, Combine combine);

  // `contextualWindowPrompt` with an empty lead.
  std::string windowPrompt(std::int64_t part, std::int64_t count, const std::string& window) const;
  // `combineWindows` over results with empty windows.
  std::string combine(const std::vector<std::string>& summaries) const;

  // The plan of ordinary meeting summaries, and of every kind without its own.
  static const LongRecordReading& meetingSummaries();
  static std::string meetingWindowPrompt(std::int64_t part, std::int64_t count, const std::string& window);
  static std::string meetingCombine(const std::vector<std::string>& summaries);
};

}  // namespace tessary
