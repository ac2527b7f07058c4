#include "App/DocumentOperations/TitleComposition.h"

#include <string_view>
#include <vector>

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/ManualTitles.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"
#include "Inference/Engine/LanguageEngine.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::docops::TitleComposition {

namespace {

constexpr std::size_t kTranscriptCharacters = 4000;
constexpr std::size_t kAnswerCharacters = 121;
constexpr std::size_t kMinimumTranscript = 40;

std::string trimmed(std::string_view s, std::string_view set) {
  auto start = s.find_first_not_of(set);
  if (start == std::string_view::npos) return {};
  auto end = s.find_last_not_of(set);
  return std::string(s.substr(start, end - start + 1));
}

std::string trimSpacesAndTabs(std::string_view s) { return trimmed(s, " \t"); }

// Splits at every line break: LF, CR, CRLF, VT, FF, NEL, LS, PS.
std::vector<std::string> lines(const std::string& text) {
  static const text::Regex breaks("\\r\\n|[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]");
  std::vector<std::string> out;
  std::size_t start = 0;
  for (const auto& match : breaks.allMatches(text)) {
    out.push_back(text.substr(start, match.whole().begin - start));
    start = match.whole().end;
  }
  out.push_back(text.substr(start));
  return out;
}

}  // namespace

std::optional<std::string> cleanTitle(const std::string& answer) {
  std::string line;
  for (auto& candidate : lines(answer)) {
    if (!trimSpacesAndTabs(candidate).empty()) {
      line = candidate;
      break;
    }
  }
  // The label is a word of its own: "Titled …" keeps its first word.
  static const text::Regex label("^\\s*title\\b\\s*:?\\s*", text::RegexOptions{.caseInsensitive = true});
  line = label.replacingAll(line, "");
  line = trimmed(line, " \t\"'`*#");
  for (;;) {
    if (line.ends_with("—")) {
      line.resize(line.size() - std::string_view("—").size());
    } else if (!line.empty() && std::string_view(".,;:-").find(line.back()) != std::string_view::npos) {
      line.pop_back();
    } else {
      break;
    }
  }
  line = trimSpacesAndTabs(line);
  const std::size_t count = text::graphemeCount(line);
  if (count < 2) return std::nullopt;
  if (count > 60) line = trimSpacesAndTabs(text::graphemePrefix(line, 60));
  return line;
}

std::optional<std::string> generateTitle(const std::string& transcript) {
  auto engine = sharedGemmaEngine();
  if (!engine) return std::nullopt;
  inference::Prompt prompt{std::string(kSystemPrompt),
                           "Title this transcript:\n\n" + text::graphemePrefix(transcript, kTranscriptCharacters)};
  inference::GenOptions options;
  options.temperature = 0.3;
  options.maxTokens = 24;
  options.denseOnly = true;
  options.enforcesMaxTokens = false;
  std::string answer;
  try {
    auto pieces = engine->generate(prompt, options);
    while (auto piece = pieces->next()) {
      answer += *piece;
      if (text::graphemeCount(answer) >= kAnswerCharacters) {
        pieces->cancel();
        break;
      }
    }
  } catch (...) {
    return std::nullopt;
  }
  return cleanTitle(answer);
}

std::optional<std::string> autoTitle(const std::string& documentID) {
  if (ManualTitles::isManual(documentID)) return std::nullopt;
  const auto erasure = VaultWriters::shared().erasure();
  auto index = AppStores::index();
  const DocumentID id(documentID);
  auto document = index->document(id);
  if (!document) return std::nullopt;
  std::vector<Segment> segments;
  try {
    segments = index->segments(id);
  } catch (...) {
  }
  std::string joined;
  for (const auto& segment : segments) {
    if (!joined.empty()) joined += " ";
    joined += segment.text;
  }
  joined = text::trimmingWhitespaceAndNewlines(joined);
  if (text::graphemeCount(joined) < kMinimumTranscript) return std::nullopt;
  auto title = generateTitle(joined);
  if (!title || *title == document->title) return std::nullopt;
  if (VaultWriters::shared().erasure() != erasure) return std::nullopt;
  try {
    // Only the title and its time: no row is brought back, no other field reverted.
    if (!index->updateTitle(id, *title, Date::fromSystemClock(std::chrono::system_clock::now()))) return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  indexDocument(id);
  return title;
}

}  // namespace tessary::docops::TitleComposition
