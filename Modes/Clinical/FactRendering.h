// How one fact of a session is read and written into the evidence record:
// corrections of the kind the model gave it, the timing of a proposal, the
// answer a reply gives, and the fact rendered with the speaker's own words so
// that a doubt or denial is quoted rather than paraphrased away.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Modes/Clinical/EvidenceFact.h"
#include "Modes/Clinical/TurnTable.h"

namespace tessary::ClinicalNotePrompts {

// A reported fact that states the speaker's own intention ("I'll call my
// sister tonight") becomes a proposal "later: …". Same length and order.
std::vector<EvidenceFact> intentionsAsProposals(const std::vector<EvidenceFact>& facts);

// A reported fact right after a technique (or a proposal for right now) by the
// other speaker becomes a response. Same length and order.
std::vector<EvidenceFact> responsesAfterTechniques(const std::vector<EvidenceFact>& facts,
                                                   const TurnTable& table);

struct ProposalTiming {
  bool now;           // offered for right now, in the room
  EvidenceFact step;  // the fact with "now:"/"later:" taken off its text
};
ProposalTiming proposalTiming(const EvidenceFact& fact);

// "agreed to it", "turned it down", "did not decide" or "answered".
std::string replyAnswer(const EvidenceFact& reply);

// The quote holds a doubt that the fact text lost.
bool dropsDoubt(const EvidenceFact& fact);

// The text after a record line's head: the fact with the speaker's words, or
// the words alone when the fact dropped their doubt.
std::string factWithQuote(const EvidenceFact& fact);

// The text of a proposal for after the session, led by the speaker's words.
std::string proposalWithQuote(const EvidenceFact& fact);

// The words of more than three characters that are not stop words.
std::set<std::string> keyWords(std::string_view text);

// An answer that, after its first sentence, proposes something the thread it
// answers does not already speak of.
bool proposesSomethingElse(std::string_view answerQuote, std::string_view threadWords);

}  // namespace tessary::ClinicalNotePrompts
