// How a dictation's row shows it: the processed text and mode from its
// outputs, the application it was dictated into, and its display title.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/Document.h"
#include "Core/Domain/Output.h"

namespace tessary::docops {

struct DictationProcessedView {
  std::string processed;
  std::string mode;
  std::optional<std::string> templateID{};
  bool operator==(const DictationProcessedView&) const = default;
};

// From the outputs of kind create "dictation" (files read, trimmed).
DictationProcessedView dictationProcessedView(const std::vector<Output>& outputs);

struct DictationSourceApp {
  std::string name;
  // A symbol name; the views map it to an icon.
  std::string icon;
  bool operator==(const DictationSourceApp&) const = default;
};
DictationSourceApp dictationSourceApp(const Document& document);

// The first non-empty line, trimmed; "Dictation" when none; longer than 48
// characters it is cut to 48, back to its last space when that still leaves
// more than 23, and "…" is appended.
std::string dictationTitle(const std::string& text);
std::string dictationDisplayTitle(const std::string& title, const std::string& text);

// The first row whose `id` equals `id`.
template <class Row>
std::optional<Row> rowWithID(const std::vector<Row>& rows, const std::string& id) {
  for (const auto& row : rows) {
    if (row.id == id) return row;
  }
  return std::nullopt;
}

}  // namespace tessary::docops
