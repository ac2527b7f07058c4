#include "App/DocumentOperations/PersonHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "App/AppModel/Model/RelativeDayLabel.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::docops {

namespace {

bool isUsersSide(const std::optional<std::string>& name, const std::set<std::string>& aliases) {
  if (!name) return true;
  const std::string trimmed = text::trimmingWhitespace(*name);
  return trimmed.empty() || aliases.contains(text::lowercased(trimmed));
}

// The standard decimal text of a double; a whole number keeps ".0".
std::string decimal(double value) {
  if (std::floor(value) == value && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value)) + ".0";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

}  // namespace

bool nameDenotesPerson(const std::string& name, const std::vector<PersonSurfaces>& people, const std::string& personID) {
  auto found = PersonIdentity::resolve(name, people, [](const PersonSurfaces& p) { return p.second; });
  return found && found->first == personID;
}

bool isOpenCommitmentWithUser(const Node& node, const std::set<std::string>& userAliases) {
  const auto* commitment = node.payload.as<Commitment>();
  if (!commitment || commitment->done) return false;
  return isUsersSide(commitment->owedBy, userAliases) != isUsersSide(commitment->owedTo, userAliases);
}

std::vector<Node> openCommitmentsWithUser(const std::vector<Node>& nodes, const std::set<std::string>& userAliases) {
  std::vector<Node> kept;
  for (const auto& node : nodes) {
    if (isOpenCommitmentWithUser(node, userAliases)) kept.push_back(node);
  }
  return kept;
}

std::string commitmentFingerprintLine(const Node& node) {
  const auto* commitment = node.payload.as<Commitment>();
  if (!commitment) return node.id.rawValue();
  const std::string separator = "\x02";
  return node.id.rawValue() + separator + commitment->text + separator + commitment->owedBy.value_or("-") + separator +
         commitment->owedTo.value_or("-") + separator +
         (commitment->due ? decimal(commitment->due->unixSeconds()) : std::string("-")) + separator +
         (commitment->done ? "true" : "false");
}

std::optional<std::string> briefCommitmentLine(const Node& node, const std::string& personName,
                                               const std::set<std::string>& userAliases,
                                               const std::function<std::string(Date)>& dueLabel) {
  const auto* commitment = node.payload.as<Commitment>();
  if (!commitment) return std::nullopt;
  auto isUser = [&](const std::optional<std::string>& side) {
    if (!side) return true;
    const std::string trimmed = text::trimmingWhitespaceAndNewlines(*side);
    return trimmed.empty() || userAliases.contains(text::lowercased(trimmed));
  };
  std::string direction;
  if (isUser(commitment->owedBy)) {
    direction = "you owe " + personName;
  } else if (isUser(commitment->owedTo)) {
    direction = personName + " owes you";
  } else {
    direction = personName + " is involved";
  }
  std::string status = commitment->done ? "done"
                       : !commitment->due ? "open"
                                          : "open, " + text::lowercased(dueLabel(*commitment->due));
  return "- " + commitment->text + " (" + direction + "; " + status + ")";
}

std::vector<app::CitedRecording> meetingRowsOnly(const std::vector<app::CitedRecording>& rows) {
  std::vector<app::CitedRecording> meetings;
  for (const auto& row : rows) {
    if (row.kind == "meeting") meetings.push_back(row);
  }
  return meetings;
}

std::vector<Vault::Touch> personTimelineTouches(const std::vector<app::CitedRecording>& rows, std::size_t first,
                                                std::size_t last) {
  std::vector<Vault::Touch> touches;
  for (std::size_t i = first; i < std::min(last, rows.size()); ++i) {
    const auto& row = rows[i];
    touches.push_back({app::relativeDayLabel(row.date), row.title, row.note, row.date, row.key, row.kind, row.segment});
  }
  return touches;
}

app::Screen libraryScreen(const std::optional<std::string>& kind) {
  if (kind == "dictation") return app::Screen::dictations;
  if (kind == "meeting") return app::Screen::scribe;
  return app::Screen::transcripts;
}

std::string readTrimmedText(const std::filesystem::path& path) {
  try {
    std::string contents = files::readFile(path);
    if (!text::isWellFormedUTF8(contents)) return {};
    return text::trimmingWhitespaceAndNewlines(contents);
  } catch (...) {
    return {};
  }
}

}  // namespace tessary::docops
