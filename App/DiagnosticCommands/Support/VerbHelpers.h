// Small helpers the headless verbs share: progress and error lines, the
// permission line, the speech-model family of a language, the facts listing's
// line and sort, and the visible part of a text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Date.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::headless {

// "\r  progress 50%   " on standard error, so successive calls overwrite one line.
void writeProgress(double fraction);
// Two spaces, the text and a newline on standard error.
void writeIndentedError(std::string_view text);
// The name padded or cut to 20 characters, ": ", "✓ granted" or "✗ not granted".
void printPermission(std::string_view name, bool granted);
std::string permissionLine(std::string_view name, bool granted);

// "latin" for codes beginning en, es, fr, it, pt or de (any case), else "multilingual".
std::string speechModelFamily(std::string_view languageCode);

// A number of seconds given on the command line: the whole word as a decimal
// number (no leading blank), clamped to 0–3600; `fallback` when it is
// missing, does not parse or is not finite.
double secondsOption(const std::optional<std::string>& word, double fallback);

// The text without white space and without scalars below 32.
std::string visibleScalars(std::string_view text);

using DateFormatting = std::function<std::string(Date)>;
// Dates in the medium style of the current locale, without a time.
DateFormatting mediumDateFormatter();

// A fact as "  [kind] date — text\n" (its said-at date, else its creation);
// any other node as two spaces, its label and a newline.
std::string nodeLine(const Node& node, const DateFormatting& formatDate);

enum class NodeDate { updatedAt, createdAt };
// Newest first by the chosen date.
void sortNodesByDate(std::vector<Node>& nodes, NodeDate which);

}  // namespace tessary::headless
