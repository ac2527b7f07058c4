// One cited source of an answer, its stored JSON form, and the reading of an
// answer's bracketed numbers back into the sources it cites.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::memory {

struct AskCitation {
  std::string documentID;
  std::string title;
  std::string quote;
  std::optional<std::string> speaker;
  std::optional<double> time;
  std::optional<std::string> segmentID;
  std::optional<std::string> docKind;

  bool operator==(const AskCitation&) const = default;
};

// A JSON array of citation objects (absent fields left out), as chat
// messages store them.
std::string encodeCitations(const std::vector<AskCitation>& citations);
// The stored array; empty when the text is not such an array.
std::vector<AskCitation> decodeCitations(std::string_view json);

// The entries an answer cites with "[n]" or "[n, m]", in order of first
// citation, each source (document and segment) once.
std::vector<AskCitation> citations(std::string_view answer, const std::vector<AskCitation>& entries);

}  // namespace tessary::memory
