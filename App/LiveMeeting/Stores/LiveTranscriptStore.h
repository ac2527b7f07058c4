// The running transcript's file: "meeting_context"/"live"/<document id>.json
// under the support folder, written atomically. None of the operations throws.
#pragma once

#include <string>
#include <variant>

#include "App/LiveMeeting/Stores/LiveTranscript.h"

namespace tessary::live {

namespace LiveTranscriptStore {

struct None {
  bool operator==(const None&) const = default;
};
struct Corrupt {
  bool operator==(const Corrupt&) const = default;
};
// The layout written before utterances carried start times.
struct Outdated {
  bool operator==(const Outdated&) const = default;
};
using Loaded = std::variant<LiveTranscript, None, Corrupt, Outdated>;

bool save(const LiveTranscript& transcript, const std::string& documentID);
Loaded load(const std::string& documentID);
// True when the file is gone or was never there.
bool remove(const std::string& documentID);

}  // namespace LiveTranscriptStore

}  // namespace tessary::live
