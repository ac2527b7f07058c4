#include "Modes/Clinical/Format.h"

#include <algorithm>
#include <initializer_list>

#include "Core/Files/TestProcessGuard.h"
#include "Modes/Clinical/RuleTexts.h"

namespace tessary::ClinicalNotePrompts {

namespace {

// What belongs under each heading, as the instruction's heading guide says it.
// Assessment reads the same in SOAP and DAP, Plan the same in all three.
constexpr std::string_view kSubjectiveDescription =
    "the Reported points from the client or patient (concerns, symptoms, history, feelings, and what "
    "they said others had noticed), in their own terms.";

constexpr std::string_view kObjectiveDescription =
    "only Observed points: observations, measurements, test results or examination findings that the "
    "clinician stated in the record, including a finding stated as absent.";

constexpr std::string_view kAssessmentDescription =
    "only Impression points: the clinician's own stated impression or assessment. Do not write an "
    "assessment of your own. A decision about what to do next, including a decision to change "
    "nothing, is a proposal and belongs under Plan.";

constexpr std::string_view kDataDescription =
    "what happened in the session, in order: the Reported, Observed, Technique and Client response "
    "points, each as its own point. A proposal or a reply to one belongs under Plan only, not here.";

constexpr std::string_view kBehaviorDescription =
    "the client's presentation: the Reported points, including history, events since the last "
    "session and answers to questions about how things have gone, and, as separate points, the "
    "Observed points.";

constexpr std::string_view kInterventionDescription =
    "only Technique points: an exercise, technique or role-play the clinician led during the "
    "session. Never a question, a remark about what the clinician notices, a suggestion for after "
    "the session, or an exercise the client did on their own. If there was no technique, write \"Not "
    "discussed.\" Do not name a technique the record does not name.";

constexpr std::string_view kResponseDescription =
    "only Client response points: what the client said or did during or right after a technique "
    "listed under Intervention. If there was no technique, write \"Not discussed.\"";

constexpr std::string_view kPlanDescription =
    "only steps for after the session that were proposed in the record (homework, treatments, "
    "referrals, follow-up or next-session arrangements, or a decision to keep or change something), "
    "whichever speaker proposed them. For each one, say who proposed it, who agreed to it, and who "
    "is to carry it out, in this form: \"<step>: proposed by <speaker>; agreed by <speaker>; to be "
    "done by <speaker>.\" Name a speaker after \"agreed by\" only if that speaker accepted that step in "
    "their own reply (for example \"Okay\" or \"That works\"); otherwise write \"no agreement recorded\". "
    "Write \"not stated\" when the record does not say who will do it. When a speaker turns a proposal "
    "down and asks for something else instead, write the step they asked for, proposed by THAT "
    "speaker and agreed by whoever accepted it; then add that the other proposal was turned down. "
    "Keep any doubt the speaker attached to a step, in their own words (for example: Client to "
    "\"maybe\" try the stretches, \"not sure\" about this week: proposed by Client; …). A question or an "
    "exercise during the session is not a plan item, and neither is ending the current session (for "
    "example \"we'll stop here\").";

std::string openingParagraph(std::string_view noteName, const std::vector<FormatSection>& sections) {
  std::string headings;
  for (const auto& section : sections) {
    if (!headings.empty()) headings += ", ";
    headings += "## " + section.heading;
  }
  return "Write a " + std::string(noteName) + " from the record using exactly these " +
         std::to_string(sections.size()) + " Markdown headings, in this order: " + headings +
         ". Start your output with the line \"## " + sections.front().heading +
         "\". Do not repeat or paraphrase these instructions, and add no title, preamble or closing remarks.";
}

std::string headingGuide(const std::vector<FormatSection>& sections) {
  std::string guide = "What belongs under each heading:\n";
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) guide += '\n';
    guide += "- " + sections[i].heading + ": " + sections[i].description;
  }
  return guide;
}

void checkPlacement(std::string_view key, const std::vector<std::string>& headings,
                    const std::map<EvidenceKind, std::string>& placement) {
  const bool exactlyNoted = placement.size() == notedKinds.size() &&
                            std::all_of(notedKinds.begin(), notedKinds.end(),
                                        [&](EvidenceKind kind) { return placement.contains(kind); });
  if (!exactlyNoted) {
    files::stopWithFatalError("clinical format " + std::string(key) +
                              ": placement must cover exactly the noted kinds");
  }
  for (const auto& [kind, heading] : placement) {
    if (std::find(headings.begin(), headings.end(), heading) == headings.end()) {
      files::stopWithFatalError("clinical format " + std::string(key) + ": " + std::string(rawValue(kind)) +
                                " is placed under " + heading + ", which is not one of its headings");
    }
  }
}

}  // namespace

std::optional<std::string> Format::heading(EvidenceKind kind) const {
  const auto found = placement.find(kind);
  if (found == placement.end()) return std::nullopt;
  return found->second;
}

Format Format::make(std::string key, std::string name, std::string_view noteName,
                    const std::vector<FormatSection>& sections,
                    std::map<EvidenceKind, std::string> placement) {
  std::vector<std::string> headings;
  for (const auto& section : sections) headings.push_back(section.heading);
  if (headings.empty()) files::stopWithFatalError("clinical format " + key + ": no headings");
  checkPlacement(key, headings, placement);

  const std::string guide = headingGuide(sections);
  std::string instruction = openingParagraph(noteName, sections);
  for (std::string_view block : {std::string_view(groundingRules), std::string_view(placementRules),
                                 std::string_view(guide), std::string_view(formattingRules)}) {
    instruction += "\n\n";
    instruction += block;
  }

  return Format{std::move(key), std::move(name), std::move(headings), std::move(instruction),
                std::move(placement)};
}

const Format& soap() {
  using enum EvidenceKind;
  static const Format format = Format::make("soap", "SOAP", "SOAP note",
                                            {{"Subjective", std::string(kSubjectiveDescription)},
                                             {"Objective", std::string(kObjectiveDescription)},
                                             {"Assessment", std::string(kAssessmentDescription)},
                                             {"Plan", std::string(kPlanDescription)}},
                                            {{reported, "Subjective"},
                                             {observed, "Objective"},
                                             {technique, "Subjective"},
                                             {response, "Subjective"},
                                             {impression, "Assessment"},
                                             {proposal, "Plan"},
                                             {reply, "Plan"}});
  return format;
}

const Format& dap() {
  using enum EvidenceKind;
  static const Format format = Format::make("dap", "DAP", "DAP note",
                                            {{"Data", std::string(kDataDescription)},
                                             {"Assessment", std::string(kAssessmentDescription)},
                                             {"Plan", std::string(kPlanDescription)}},
                                            {{reported, "Data"},
                                             {observed, "Data"},
                                             {technique, "Data"},
                                             {response, "Data"},
                                             {impression, "Assessment"},
                                             {proposal, "Plan"},
                                             {reply, "Plan"}});
  return format;
}

const Format& birp() {
  using enum EvidenceKind;
  static const Format format = Format::make("birp", "BIRP", "BIRP note",
                                            {{"Behavior", std::string(kBehaviorDescription)},
                                             {"Intervention", std::string(kInterventionDescription)},
                                             {"Response", std::string(kResponseDescription)},
                                             {"Plan", std::string(kPlanDescription)}},
                                            {{reported, "Behavior"},
                                             {observed, "Behavior"},
                                             {technique, "Intervention"},
                                             {response, "Response"},
                                             {impression, "Behavior"},
                                             {proposal, "Plan"},
                                             {reply, "Plan"}});
  return format;
}

const std::vector<Format>& all() {
  static const std::vector<Format> formats{soap(), dap(), birp()};
  return formats;
}

}  // namespace tessary::ClinicalNotePrompts
