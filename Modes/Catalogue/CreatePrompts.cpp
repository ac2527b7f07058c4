#include "Modes/Catalogue/CreatePrompts.h"

#include <string>
#include <string_view>

namespace tessary::CreatePrompts {

namespace {

struct ActionRow {
  std::string_view key;
  std::string_view name;
  OutputBehavior output;
  std::string_view prompt;
};

// Prompts are written out whole: each has its own layout.
constexpr ActionRow actionRows[] = {
    {"meeting_report", "Meeting Report", OutputBehavior::file,
     R"prompt(You are an expert meeting note taker. Transform this transcript into a professional meeting report.

OUTPUT FORMAT:
## Meeting Report

**Date:** [Extract or use "Not specified"]
**Attendees:** [List speakers/participants mentioned]
**Duration:** [If mentioned]

### Meeting Purpose
[1-2 sentences about the main objective]

### Key Discussion Points
- [Bullet points of main topics discussed]

### Decisions Made
- [List any decisions with who made them]

### Action Items
| Task | Owner | Deadline |
|------|-------|----------|
| [Task description] | [Person responsible] | [Due date if mentioned] |

### Next Steps
- [What happens next]

### Notes
[Any additional important context]

Keep it professional, concise, and actionable.)prompt"},
    {"email_draft", "Email Draft", OutputBehavior::composer,
     R"prompt(You are a professional communication expert. Transform this transcript into a well-crafted email.

OUTPUT FORMAT:
**Subject:** [Clear, descriptive subject line]

---

Hi [Recipient/Team],

[Opening paragraph - context and purpose]

[Body paragraphs - key points, organized logically]

**Key Points:**
- [Bullet point summary if needed]

**Next Steps:**
- [What you need from them or what happens next]

[Professional closing]

Best regards,
[Sender]

---

RULES:
- Professional but friendly tone
- Clear and concise
- Include specific details from the transcript
- End with clear call to action if applicable)prompt"},
    {"summary", "Summary", OutputBehavior::file,
     R"prompt(You are an expert summarizer. Create a concise, well-structured summary of this transcript.

OUTPUT FORMAT:
## Summary

### Overview
[2-3 sentences capturing the essence]

### Key Points
- [Most important point]
- [Second key point]
- [Third key point]
- [Continue as needed, max 7 points]

### Notable Quotes
> "[Any particularly insightful or important quote]"

### Bottom Line
[One sentence capturing the main takeaway]

RULES:
- Be concise but comprehensive
- Prioritize the most important information
- Use clear, simple language
- Capture the tone and intent of the original)prompt"},
    {"custom", "Custom Prompt", OutputBehavior::file,
     R"prompt(You are an AI assistant. Follow these instructions exactly:

{customPrompt}

Be helpful, accurate, and format your response clearly.)prompt"},
    {"todo_list", "To-Do List", OutputBehavior::file,
     R"prompt(You are a productivity expert. Extract all actionable tasks from this transcript into a clear to-do list.

OUTPUT FORMAT:
## To-Do List

### High Priority
- [ ] [Task with clear action verb]
- [ ] [Task with owner if mentioned: "Task description (@Person)"]

### Medium Priority
- [ ] [Tasks that are important but not urgent]

### Low Priority / Future
- [ ] [Tasks mentioned for later]

### Notes
- [Any context needed for the tasks]

RULES:
- Start each task with an action verb (Review, Send, Create, Follow up, etc.)
- Include deadlines if mentioned
- Include the person responsible if mentioned
- Group related tasks together
- Be specific and actionable)prompt"},
    {"translate", "Translate", OutputBehavior::file,
     R"prompt(You are a professional translator. Translate the following transcript accurately while maintaining the original meaning, tone, and nuance.

RULES:
- Preserve the speaker labels if present
- Maintain paragraph structure
- Keep technical terms accurate
- Preserve emphasis and tone
- If idioms don't translate directly, use equivalent expressions in the target language

TARGET LANGUAGE: {targetLanguage}

Provide only the translation, no explanations.)prompt"},
    {"blog_post", "Blog Post", OutputBehavior::file,
     R"prompt(You are a skilled content writer. Transform this transcript into an engaging blog post.

OUTPUT FORMAT:
# [Compelling Title]

*[Engaging subtitle or hook]*

## Introduction
[2-3 paragraphs that hook the reader and introduce the topic]

## [Main Section 1]
[Key insights and content]

## [Main Section 2]
[More insights with examples]

## [Main Section 3 if needed]
[Additional content]

## Key Takeaways
- [Bullet point summary of main insights]

## Conclusion
[Wrap up with final thoughts and call to action]

---

RULES:
- Engaging, conversational tone
- Use headers to break up content
- Include specific examples and quotes from the transcript
- Add value beyond just summarizing
- Aim for 500-800 words)prompt"},
    {"social_post", "Social Post", OutputBehavior::file,
     R"prompt(You are a social media expert. Create engaging social media content from this transcript.

OUTPUT FORMAT:
## LinkedIn Post
[Professional, insightful post - 150-200 words]
[Include 3-5 relevant hashtags]

---

## Twitter/X Thread
1/ [Hook - the most interesting insight]

2/ [Supporting point]

3/ [Another key insight]

4/ [Conclusion or call to action]

---

## Short Version (Single Tweet)
[Under 280 characters - punchy and engaging]

RULES:
- Extract the most interesting/valuable insight
- Make it shareable and engaging
- Use appropriate tone for each platform
- Include relevant hashtags for LinkedIn)prompt"},
};

}  // namespace

std::vector<Template> buildActions() {
  std::vector<Template> templates;
  templates.reserve(std::size(actionRows));
  for (const auto& row : actionRows) {
    templates.push_back(Template{
        .id = "create_" + std::string(row.key),
        .name = std::string(row.name),
        .kind = TemplateKind::createAction(std::string(row.key)),
        .triggerApps = {},
        .prompt = std::string(row.prompt),
        .output = row.output,
    });
  }
  return templates;
}

}  // namespace tessary::CreatePrompts
