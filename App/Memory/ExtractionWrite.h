// The second half of an extraction: the decoded answer, the document and the
// whole graph turned into one extraction plan (retiring this document's
// earlier machine-made items, matching known items by identity, grounding
// items in segments, superseding older facts), applied in one transaction.
#pragma once

#include <cstdint>
#include <vector>

#include "App/Memory/Extraction.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/SourceSnapshot.h"
#include "Storage/Graph/GraphRecords.h"
#include "Storage/IndexDatabase/ExtractionPlan.h"

namespace tessary::memory {

class PersonResolver;

struct ExtractionInputs {
  const Extracted& answer;
  const Document& document;
  const std::vector<Segment>& segments;  // by idx, blank ones included
  const std::vector<Node>& nodes;
  const std::vector<Provenance>& provenance;
  Date now;
  PlanCalendar calendar{};
};

struct PlannedExtraction {
  ExtractionPlan plan;
  ExtractionResult result;
};

PlannedExtraction planExtraction(const ExtractionInputs& inputs);

// Reads the graph, plans and applies under the snapshot and the graph
// revision read before the graph; when the graph changed meanwhile the plan is
// made again from fresh reads, three tries in all.
ExtractionResult writeExtraction(IndexDatabase& index, const Extracted& answer, const Document& document,
                                 const std::vector<Segment>& segments, const SourceSnapshot& snapshot,
                                 const PlanCalendar& calendar, Date now);

// The identity key of a fact: normal forms of the text, the kind and the
// subject's display name ("-" when none), joined by U+0001.
std::string factKey(const std::string& text, const std::string& kind, const std::optional<std::string>& subject,
                    const PersonResolver& resolver);
// Absent for an absent or blank subject, else its normal form.
std::optional<std::string> subjectKey(const std::optional<std::string>& subject);

}  // namespace tessary::memory
