// What a relationship brief is written from: the person's commitments and
// facts out of one graph read, the quotes of the conversations that name
// them, and the exact prompt the language model gets.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Calendar/Area/UserCalendar.h"
#include "Core/Domain/Segment.h"
#include "Storage/IndexDatabase/GraphResults.h"

namespace tessary::app {

inline constexpr std::string_view kBriefSystemPrompt =
    "You write concise relationship briefs from a user's private notes. Plain prose, no headers, no lists, no "
    "speculation beyond the facts given.";

struct BriefMaterial {
  std::string label;
  std::string firstName;
  std::string role;
  std::vector<std::string> aliases;
  std::vector<std::string> otherNames;
  std::vector<Node> commitments;  // edge-linked first, then those named; done ones included
  std::vector<Node> facts;        // about-linked, any status
  std::vector<std::string> commitmentLines;
  std::vector<std::string> factLines;  // confirmed facts only
  std::vector<std::string> evidenceSegmentIDs;
  std::vector<std::string> mentionDocIDs;
  std::vector<std::string> mentionSegmentIDs;
};

// None when the node is missing or not a person.
std::optional<BriefMaterial> gatherBriefMaterial(const indexdb::PeopleRead& read, const std::string& nodeID,
                                                 const std::set<std::string>& userAliases, Date now,
                                                 const calendar::UserCalendar& calendar);
// Up to three quotes, highest position first, each at least 13 characters
// (cut at 200), repeats apart from case dropped.
std::vector<std::string> briefQuotes(std::vector<Segment> segments);
// The fingerprint the dossier load computes for the same inputs.
std::string briefFingerprint(const BriefMaterial& material);
bool hasBriefMaterial(const BriefMaterial& material, const std::vector<std::string>& quotes);
std::string briefUserPrompt(const BriefMaterial& material, const std::vector<std::string>& quotes);

}  // namespace tessary::app
