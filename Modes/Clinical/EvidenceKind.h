// The kinds of evidence a fact taken from a session transcript can have, and
// which of them a clinical note places under a heading.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Core/Json/RawValue.h"

namespace tessary::ClinicalNotePrompts {

enum class EvidenceKind {
  reported,
  observed,
  technique,
  response,
  impression,
  proposal,
  reply,
  question,
  other
};

constexpr RawValueTable<EvidenceKind, 9> rawValueTable(EvidenceKind) {
  return {"EvidenceKind",
          {{{EvidenceKind::reported, "reported"},
            {EvidenceKind::observed, "observed"},
            {EvidenceKind::technique, "technique"},
            {EvidenceKind::response, "response"},
            {EvidenceKind::impression, "impression"},
            {EvidenceKind::proposal, "proposal"},
            {EvidenceKind::reply, "reply"},
            {EvidenceKind::question, "question"},
            {EvidenceKind::other, "other"}}},
          true};
}

// The seven kinds a note places under a heading, in case order; questions and
// other lines are never placed.
inline constexpr std::array<EvidenceKind, 7> notedKinds{
    EvidenceKind::reported,   EvidenceKind::observed, EvidenceKind::technique, EvidenceKind::response,
    EvidenceKind::impression, EvidenceKind::proposal, EvidenceKind::reply};

// Exact, case-sensitive: "Proposal" and " proposal" are no kind.
constexpr std::optional<EvidenceKind> evidenceKind(std::string_view rawValue) {
  return fromRawValue<EvidenceKind>(rawValue);
}

}  // namespace tessary::ClinicalNotePrompts
