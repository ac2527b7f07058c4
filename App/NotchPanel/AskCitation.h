// One citable excerpt of a memory answer, as the recall card stores it and the
// chat receives it. The memory engine fills it; the panel only keeps and shows
// it (the title) and hands it on.
#pragma once

#include <optional>
#include <string>

namespace tessary {

struct AskCitation {
  std::string documentID;
  std::string title;
  std::string quote;
  std::optional<std::string> speaker;
  std::optional<double> time;  // seconds into the recording
  std::optional<std::string> segmentID;
  std::optional<std::string> docKind;

  friend bool operator==(const AskCitation&, const AskCitation&) = default;
};

}  // namespace tessary
