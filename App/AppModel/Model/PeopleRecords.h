// The people area's stored records that the model reads and carries: a
// relationship summary, the older summary history, and one record of the
// pending people-changes journal.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "App/AppModel/Model/ValueEquality.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::app {

struct SummaryRecord {
  enum class Origin { generated, authored, cleared };
  std::string text;
  Origin origin = Origin::generated;
  std::optional<std::string> fingerprint;

  auto fields() const { return std::tie(text, origin, fingerprint); }
  friend bool operator==(const SummaryRecord& a, const SummaryRecord& b) { return valueEqual(a, b); }
  json::Json toJson() const;  // "fingerprint" left out when absent
  static SummaryRecord fromJson(const json::Decoder& decoder);
};

// The older second file of the summaries ("person_summary_meta.json").
struct SummaryMeta {
  std::vector<std::string> authored;
  std::map<std::string, std::string> fingerprints;
  std::vector<std::string> cleared;
  static SummaryMeta fromJson(const json::Decoder& decoder);
};

struct PendingPersonOp {
  enum class Kind { merge, remove };
  enum class Phase { planned, committed, abandoned };
  Kind kind = Kind::merge;
  Phase phase = Phase::planned;
  std::string from;
  std::optional<std::string> into;
  std::vector<std::string> fromNames;
  std::optional<std::string> intoName;

  // kind|from|into, "-" for no into: the same through every phase.
  std::string key() const;
  auto fields() const { return std::tie(kind, phase, from, into, fromNames, intoName); }
  friend bool operator==(const PendingPersonOp& a, const PendingPersonOp& b) { return valueEqual(a, b); }
  json::Json toJson() const;
  static PendingPersonOp fromJson(const json::Decoder& decoder);
};

}  // namespace tessary::app
