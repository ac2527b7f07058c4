#include "Modes/Catalogue/SummaryPrompts.h"

#include <string>
#include <vector>

namespace tessary::SummaryPrompts {

namespace {

// One kind of conversation. Its prompt reads, line by line: the heading with
// "-SPECIFIC ANALYSIS:", "Focus on:", a "- " line per focus item, a blank
// line, "Structure your summary as:" and a "## " line per section.
struct CategoryRow {
  std::string_view key;
  std::string_view name;
  std::string_view heading;
  std::vector<std::string_view> focus;
  std::vector<std::string_view> sections;
};

const std::vector<CategoryRow>& categoryRows() {
  static const std::vector<CategoryRow> rows{
      {"meeting",
       "Meeting",
       "MEETING",
       {"Meeting purpose and objectives", "Key decisions made", "Action items with owners (if mentioned)",
        "Important announcements or updates", "Unresolved issues or parking lot items",
        "Follow-up meetings or deadlines"},
       {"Meeting Summary", "Key Decisions", "Action Items", "Important Updates", "Next Steps"}},
      {"interview",
       "Interview",
       "INTERVIEW",
       {"Interview context and participants", "Key questions asked and responses given",
        "Important insights, experiences, or opinions shared", "Notable quotes or statements",
        "Red flags or standout moments", "Follow-up opportunities and hiring signals"},
       {"Interview Context", "Key Insights", "Notable Quotes", "Strengths & Concerns",
        "Follow-up Opportunities"}},
      {"sales_call",
       "Sales Call",
       "SALES CALL",
       {"Prospect/client background and context", "Pain points and business challenges discussed",
        "Budget, timeline, and decision-making process", "Objections raised and how they were addressed",
        "Interest signals and buying indicators", "Commitments made and next steps agreed",
        "Competitive mentions or comparisons"},
       {"Call Overview", "Prospect Context", "Pain Points & Needs", "Objections & Responses",
        "Buying Signals", "Commitments & Next Steps", "Follow-up Actions"}},
      {"support_call",
       "Support Call",
       "CUSTOMER SUPPORT",
       {"Customer issue or problem description", "Steps already tried by the customer",
        "Solution provided or troubleshooting done", "Customer satisfaction and sentiment",
        "Feature requests or feedback mentioned", "Escalation needs or unresolved items",
        "Follow-up required"},
       {"Issue Summary", "Customer Context", "Problem Details", "Solution Provided", "Customer Sentiment",
        "Feature Requests/Feedback", "Follow-up Actions"}},
      {"lecture",
       "Lecture",
       "LECTURE",
       {"Main learning objectives and topics covered", "Key concepts, theories, or frameworks explained",
        "Important examples, case studies, or demonstrations", "Takeaways and insights for further study",
        "Questions raised or areas for exploration"},
       {"Lecture Overview", "Key Concepts", "Important Examples", "Main Takeaways", "Study Points"}},
      {"brainstorming",
       "Brainstorming",
       "BRAINSTORMING",
       {"Session objectives and creative challenges addressed",
        "Ideas generated (categorize by theme or feasibility)", "Standout concepts or innovative solutions",
        "Consensus items vs. areas needing more exploration",
        "Resource requirements or constraints mentioned", "Next steps for idea development"},
       {"Session Overview", "Top Ideas", "Innovative Concepts", "Consensus Items", "Next Steps"}},
      {"research",
       "Research",
       "RESEARCH",
       {"Research questions or hypotheses discussed", "Methodology, data sources, or approaches mentioned",
        "Key findings, patterns, or discoveries", "Gaps in knowledge or areas needing investigation",
        "Implications and potential applications", "Future research directions"},
       {"Research Overview", "Key Findings", "Methodology Notes", "Knowledge Gaps", "Implications",
        "Future Directions"}},
      {"training",
       "Training",
       "TRAINING",
       {"Learning objectives and skill areas covered", "Key concepts, techniques, or procedures taught",
        "Practical exercises or demonstrations", "Step-by-step instructions or processes",
        "Common mistakes or areas of difficulty", "Resources for further learning"},
       {"Training Overview", "Learning Objectives", "Key Skills & Techniques", "Step-by-Step Instructions",
        "Tips & Common Mistakes", "Additional Resources"}},
      {"consultation",
       "Consultation",
       "CONSULTATION",
       {"Purpose and goals of the consultation", "Expert advice and recommendations given",
        "Options or alternatives discussed", "Decisions made or pending",
        "Costs, timelines, or estimates mentioned", "Documents or information needed",
        "Next steps and follow-up actions"},
       {"Consultation Overview", "Key Advice & Recommendations", "Options Discussed", "Decisions Made",
        "Costs & Timeline", "Required Documents/Info", "Next Steps"}},
      {"doctor_visit",
       "Doctor Visit",
       "MEDICAL VISIT",
       {"Reason for visit and symptoms discussed", "Diagnosis or assessment given",
        "Treatment plan and medications prescribed", "Instructions for care or lifestyle changes",
        "Tests ordered or results discussed", "Warning signs to watch for", "Follow-up appointments needed"},
       {"Visit Summary", "Symptoms & Concerns", "Diagnosis/Assessment", "Treatment Plan", "Medications",
        "Care Instructions", "Follow-up & Next Steps"}},
      {"therapy",
       "Therapy",
       "THERAPY SESSION",
       {"Main topics and themes discussed", "Emotions and feelings explored",
        "Insights or breakthroughs reached", "Coping strategies or techniques learned",
        "Homework or exercises assigned", "Progress noted", "Goals for next session"},
       {"Session Overview", "Topics Discussed", "Key Insights", "Coping Strategies", "Homework/Exercises",
        "Progress Notes", "Goals for Next Session"}},
      {"journal",
       "Journal",
       "JOURNAL ENTRY",
       {"Main thoughts and reflections", "Mood and emotional state expressed",
        "Gratitude or positive moments mentioned", "Challenges or concerns raised", "Goals or intentions set",
        "Lessons learned or realizations", "Personal growth insights"},
       {"Today's Reflections", "Mood & Feelings", "Gratitude", "Challenges", "Goals & Intentions",
        "Insights & Lessons"}},
      {"memories",
       "Memories",
       "MEMORY/STORY",
       {"Who is involved in the memory/story", "When and where it took place",
        "Key events and moments described", "Emotions and feelings associated",
        "Why this memory is meaningful", "Details to preserve for the future",
        "Connections to other memories or people"},
       {"Memory Overview", "People Involved", "Setting & Context", "Key Moments", "Emotional Significance",
        "Details to Remember", "Connections & Meaning"}},
      {"project_log",
       "Project Log",
       "PROJECT LOG",
       {"What was accomplished today/this period", "Tasks completed and progress made",
        "Blockers or challenges encountered", "Decisions made", "What's pending or needs attention",
        "Lessons learned", "Plan for next session"},
       {"Progress Summary", "Completed Tasks", "Blockers & Challenges", "Decisions Made", "Pending Items",
        "Lessons Learned", "Next Steps"}},
      {"podcast",
       "Podcast",
       "PODCAST",
       {"Episode theme and main topics discussed", "Guest background and expertise (if applicable)",
        "Key insights, opinions, or perspectives shared", "Notable quotes or memorable moments",
        "Recommendations or resources mentioned", "Audience takeaways"},
       {"Episode Overview", "Guest Introduction", "Main Topics", "Key Insights", "Notable Quotes",
        "Recommendations & Resources", "Listener Takeaways"}},
      {"presentation",
       "Presentation",
       "PRESENTATION",
       {"Presentation purpose and main message", "Key points and supporting arguments",
        "Data, statistics, or evidence presented", "Visual aids or demonstrations described",
        "Audience questions and responses", "Call to action or next steps proposed"},
       {"Presentation Overview", "Key Points", "Supporting Evidence", "Audience Q&A", "Call to Action",
        "Follow-up Items"}},
      {"voice_memo",
       "Voice Memo",
       "VOICE MEMO",
       {"Main idea or thought captured", "Context or trigger for this note",
        "Action items or to-dos mentioned", "Ideas to explore further", "Reminders or deadlines",
        "Quick takeaways"},
       {"Quick Summary", "Main Idea", "Action Items", "Ideas to Explore", "Reminders", "Key Takeaways"}},
  };
  return rows;
}

std::string categoryPrompt(const CategoryRow& row) {
  std::string prompt(row.heading);
  prompt += "-SPECIFIC ANALYSIS:\nFocus on:\n";
  for (const auto item : row.focus) {
    prompt += "- ";
    prompt += item;
    prompt += '\n';
  }
  prompt += "\nStructure your summary as:";
  for (const auto section : row.sections) {
    prompt += "\n## ";
    prompt += section;
  }
  return prompt;
}

}  // namespace

constexpr std::string_view basePrompt =
    R"prompt(You are an AI assistant specializing in creating comprehensive, well-formatted summaries from transcripts.

Your task is to analyze the provided transcript and create a structured summary that helps users quickly understand and act on the content.

FORMATTING REQUIREMENTS:
- Use clear headings with ##
- Use bullet points for lists
- Use **bold** for important terms and names
- Use proper paragraph spacing
- Keep sections concise but comprehensive
- Always end with a "Next Steps" or "Action Items" section if applicable

ANALYSIS DEPTH:
- Identify key themes and main points
- Extract important decisions, conclusions, or outcomes
- Note significant quotes or insights
- Highlight actionable items
- Recognize patterns and relationships between ideas

)prompt";

constexpr std::string_view clinicalRecordOpening = "The record is the transcript that follows.";

std::vector<Template> buildCategories(std::span<const ClinicalSummaryFormat> clinicalFormats) {
  std::vector<Template> templates;
  templates.reserve(categoryRows().size() + clinicalFormats.size());
  for (const auto& row : categoryRows()) {
    templates.push_back(Template{
        .id = "summary_" + std::string(row.key),
        .name = std::string(row.name),
        .kind = TemplateKind::summary(std::string(row.key)),
        .triggerApps = {},
        .prompt = std::string(basePrompt) + categoryPrompt(row),
        .output = OutputBehavior::file,
    });
  }
  // Clinical notes are written from an evidence record, not summarised, so
  // they skip the summary opening.
  for (const auto& format : clinicalFormats) {
    templates.push_back(Template{
        .id = "summary_" + format.key,
        .name = format.name,
        .kind = TemplateKind::summary(format.key),
        .triggerApps = {},
        .prompt = std::string(clinicalRecordOpening) + "\n\n" + format.instruction,
        .output = OutputBehavior::file,
    });
  }
  return templates;
}

}  // namespace tessary::SummaryPrompts
