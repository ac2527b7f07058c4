// A recording's stored segments as display lines, the commitment nodes that
// cite it as action items, and the key an action item's acceptance is kept under.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "Core/Domain/Segment.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::docops {

// Lines by start (untimed at 0, stable), blank segments skipped, consecutive
// segments of one speaker merged ("Speaker" for none).
std::vector<Vault::Line> transcriptLines(const std::vector<Segment>& segments);

// Whole seconds (halves away from zero, negative as 0) as "%d:%02d"; minutes are not wrapped.
std::string formatMinutesSeconds(double seconds);

// The node as an action item of the recording whose segment ids are given,
// or none when no citation of it lies in the recording. The transcripts list
// falls back to a named speaker of the cited line; the meetings list does not.
std::optional<Vault::ActionItem> transcriptActionItem(const Node& node, const std::vector<Provenance>& provenance,
                                                      const std::set<std::string>& segmentIDs,
                                                      const std::vector<Segment>& segments,
                                                      const std::set<std::string>& acceptedKeys);
std::optional<Vault::ActionItem> meetingActionItem(const Node& node, const std::vector<Provenance>& provenance,
                                                   const std::set<std::string>& segmentIDs,
                                                   const std::set<std::string>& acceptedKeys);

// "node:<id>", else "text:<document id>|<text trimmed of white space, lower case>".
std::string actionItemAcceptanceKey(const Vault::ActionItem& item, const std::optional<std::string>& documentID);

}  // namespace tessary::docops
