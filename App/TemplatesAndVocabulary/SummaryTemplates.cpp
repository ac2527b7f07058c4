#include "App/TemplatesAndVocabulary/SummaryTemplates.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "App/AppModel/Model/SideStores.h"
#include "App/ContentServices/BuiltinTemplateID.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Text/Text.h"

namespace tessary::templates {
namespace {

struct BuiltIn {
  const char* name;
  const char* group;
  const char* prompt;
};

constexpr BuiltIn kBuiltIns[] = {
    {"Stand-up", "Business",
     "Summarize this stand-up. For each speaker: Yesterday, Today, Blockers. End with a one-line team status."},
    {"Executive Board", "Business",
     "Summarize for an executive board: Key Decisions, Risks, Metric/Financial highlights, and Action Items with "
     "owners. High-signal, concise."},
    {"Sales Call", "Business",
     "Summarize this sales call: Customer needs/pain, Objections, Next steps, and commitments/follow-ups with dates."},
    {"Doctor's Visit", "Professional",
     "Summarize this medical visit in plain language: Symptoms/Concerns, Findings, Diagnosis, Treatment/Medications, "
     "Follow-up instructions."},
    {"Legal Consultation", "Professional",
     "Summarize this legal consultation: Matter/Issue, Key facts, Advice given, Risks, and Next steps / documents "
     "needed."},
    {"Student Lecture", "Academic",
     "Summarize this lecture as structured study notes: Main topics, Key concepts/definitions, Important examples, "
     "and anything flagged for the exam."},
    {"Meeting Report", "Business",
     "Turn this into a professional meeting report: Attendees/speakers, Purpose, Key discussion points, Decisions "
     "made (with who made them), Action items with owners and due dates, and Open questions / next steps. Keep it "
     "concise and actionable."},
    {"1:1 Check-in", "Business",
     "Summarize this 1:1 check-in: Wins/progress, Challenges/blockers, Feedback exchanged (both directions), Growth "
     "or career topics, and Agreed follow-ups with owners."},
    {"Interview", "Professional",
     "Summarize this interview: Candidate/guest background, Key questions and their answers, Notable strengths, "
     "Concerns or gaps, and a Verdict / recommended next steps."},
    {"To-Do List", "Productivity",
     "Extract every actionable task as a Markdown checklist, grouped High/Medium/Low priority. Start each item with "
     "an action verb and include the owner and deadline when stated."},
    {"Quick Summary", "General",
     "Give 3-5 bullet points capturing the key points, then a one-line bottom-line takeaway. Concise, plain "
     "language."},
    {"Brainstorm", "General",
     "Summarize this brainstorm: all ideas grouped by theme, the standout ideas worth pursuing, and the agreed next "
     "experiments or actions."},
    {"Podcast Show Notes", "Content",
     "Write show notes: a 1-2 sentence episode overview, main topics/segments as a bulleted outline, notable quotes, "
     "and any resources or links mentioned."},
    {"Research", "Academic",
     "Summarize this research discussion: the questions or hypotheses explored, key findings and insights, the "
     "sources or evidence they rest on, and the open questions or gaps still to investigate."},
    {"Training", "Academic",
     "Summarize this training session as a learning recap: the learning objectives, the key skills, steps, or "
     "procedures taught, and the main takeaways with any tips or common pitfalls to remember."},
    {"Support Call", "Business",
     "Summarize this support call: the customer's issue, the troubleshooting or steps already tried, the resolution "
     "or solution provided, and any follow-ups or unresolved items to track."},
    {"Consultation", "Professional",
     "Summarize this consultation: the client's situation and goals, the advice or recommendations given, the "
     "options or alternatives discussed, and the agreed next steps or documents needed."},
    {"Therapy Session", "Personal",
     "Summarize this session with a respectful, first-person-friendly tone: the themes discussed, personal "
     "reflections and insights, coping strategies or techniques explored, and any intentions or goals set for going "
     "forward."},
    {"Journal", "Personal",
     "Summarize this journal entry: reflections organized by theme, the mood and notable highlights, and any "
     "gratitude or intentions expressed. Keep the reflective, personal voice."},
    {"Memories", "Personal",
     "Capture this memory as a keepsake: who was there, where and when it took place, what happened, and why it "
     "mattered. Preserve the meaningful details and the feeling of the moment."},
    {"Project Log", "Productivity",
     "Summarize this project update: progress made since the last update, decisions taken, blockers or challenges "
     "encountered, and the next milestones or pending items."},
    {"Presentation", "Content",
     "Summarize this presentation: the main message, the key points organized by section, memorable lines or "
     "standout moments, and any audience questions with their answers."},
};

constexpr const char* kClinicalKeys[] = {"soap", "dap", "birp"};

std::string errorDescription(TemplateStoreError::Case which, const std::string& name) {
  using Case = TemplateStoreError::Case;
  switch (which) {
    case Case::malformedID: return "“" + name + "” has an identifier that isn’t valid.";
    case Case::duplicateID: return "“" + name + "” shares an identifier with another template.";
    case Case::collidesWithBuiltin: return "“" + name + "” claims a built-in template’s identifier.";
    case Case::ambiguousName: return "More than one template is called “" + name + "”.";
    case Case::blankPrompt: return "“" + name + "” has no prompt.";
    case Case::blankName: return "A template has no name.";
  }
  return {};
}

std::optional<std::string> optionalString(const json::Value& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

const std::vector<Vault::SummaryTemplate>& builtInSummaryTemplates() {
  static const std::vector<Vault::SummaryTemplate> list = [] {
    std::vector<Vault::SummaryTemplate> templates;
    for (const auto& b : kBuiltIns) templates.push_back({builtinTemplateID(b.name), b.name, b.group, b.prompt, true});
    return templates;
  }();
  return list;
}

std::optional<std::vector<TemplateRecord>> readTemplateRecords(std::string_view label,
                                                               const std::filesystem::path& path) {
  return app::readSidecarJSON<std::vector<TemplateRecord>>(label, path, [](const json::Value& document) {
    std::vector<TemplateRecord> records;
    for (const auto& object : document.get_ref<const json::Value::array_t&>()) {
      records.push_back({optionalString(object, "id"), object.at("name").get<std::string>(),
                         optionalString(object, "group"), object.at("prompt").get<std::string>()});
    }
    return records;
  });
}

TemplateStoreError::TemplateStoreError(Case which, std::string name)
    : which_(which), description_(errorDescription(which, name)) {}

std::optional<std::string> canonicalTemplateID(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  return text::uppercased(text);
}

std::string foldedTemplateName(std::string_view name) {
  return text::normalizedNFC(text::lowercased(text::trimmingWhitespaceAndNewlines(name)));
}

MergedTemplates mergeSummaryTemplates(const std::vector<TemplateRecord>& custom,
                                      const std::vector<Vault::SummaryTemplate>& builtIns) {
  using Case = TemplateStoreError::Case;
  std::set<std::string> reservedIDs;
  for (const auto& t : builtInSummaryTemplates()) reservedIDs.insert(t.id);
  for (const char* key : kClinicalKeys) reservedIDs.insert(builtinTemplateID(std::string("clinical.") + key));
  std::set<std::string> reservedNames;
  for (const auto& t : builtIns) {
    if (const auto id = canonicalTemplateID(t.id)) reservedIDs.insert(*id);
    reservedNames.insert(foldedTemplateName(t.name));
  }

  MergedTemplates merged;
  std::set<std::string> seenNames;
  std::set<std::string> seenIDs;
  for (const auto& record : custom) {
    const std::string name = text::trimmingWhitespaceAndNewlines(record.name);
    if (name.empty()) throw TemplateStoreError(Case::blankName, name);
    if (text::trimmingWhitespaceAndNewlines(record.prompt).empty()) throw TemplateStoreError(Case::blankPrompt, name);
    const std::string folded = foldedTemplateName(name);
    if (reservedNames.count(folded) || !seenNames.insert(folded).second)
      throw TemplateStoreError(Case::ambiguousName, name);
    std::string id;
    if (record.id) {
      const auto parsed = canonicalTemplateID(*record.id);
      if (!parsed) throw TemplateStoreError(Case::malformedID, name);
      id = *parsed;
    } else {
      id = newUUIDText(LetterCase::upper);
      merged.needsRewrite = true;
    }
    if (reservedIDs.count(id)) throw TemplateStoreError(Case::collidesWithBuiltin, name);
    if (!seenIDs.insert(id).second) throw TemplateStoreError(Case::duplicateID, name);
    merged.templates.push_back({id, name, record.group.value_or("Custom"), record.prompt, false});
  }
  return merged;
}

}  // namespace tessary::templates
