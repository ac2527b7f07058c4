// The running transcript of a meeting that the in-meeting assistant builds
// window by window, kept so that later questions reuse what was transcribed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::live {

struct LiveTranscript {
  struct Utterance {
    double start = 0;  // seconds from the start of the channel's recording
    std::string text;

    bool operator==(const Utterance&) const = default;
    json::Json toJson() const;
    static Utterance fromJson(const json::Decoder& decoder);
  };

  struct Channel {
    std::int64_t incorporated = 0;  // samples `committed` covers
    std::vector<Utterance> committed;
    std::vector<Utterance> provisional;  // the latest tail window
    std::optional<std::int64_t> completedWindows;

    // Committed then provisional texts, empty ones skipped, joined with spaces.
    std::string text() const;

    bool operator==(const Channel&) const = default;
    json::Json toJson() const;
    static Channel fromJson(const json::Decoder& decoder);
  };

  std::string sessionID;
  std::map<std::string, Channel> channels;  // "you", "others"
  std::optional<std::string> vocabularyIdentity;

  bool operator==(const LiveTranscript&) const = default;
  json::Json toJson() const;
  static LiveTranscript fromJson(const json::Decoder& decoder);
};

}  // namespace tessary::live
