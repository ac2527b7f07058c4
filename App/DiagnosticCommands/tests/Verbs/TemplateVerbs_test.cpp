#include "App/DiagnosticCommands/Verbs/TemplateVerbs.h"

#include "App/ContentServices/BuiltinTemplateID.h"
#include "Core/Text/Text.h"
#include "HeadlessRunFiles.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class TemplateVerbs : public VerbFixture {
 protected:
  std::filesystem::path templates() { return root / "templates.json"; }
  void writeTemplates(const std::string& json) { writeText("templates.json", json); }
  static std::string line(const std::string& id, const std::string& kind, const std::string& group,
                          const std::string& name) {
    return id + "\t" + kind + "\t" + group + "\t" + name + "\n";
  }
};

constexpr const char* kOwnID = "0B7E6C2A-1111-4222-8333-444455556666";

TEST_F(TemplateVerbs, ListShowsTheBuiltInsThenTheUsersOwn) {
  {
    OutputCapture capture;
    runListTemplates(templates());
    const std::string out = capture.out();
    EXPECT_TRUE(out.starts_with(line(builtinTemplateID("Stand-up"), "built-in", "Business", "Stand-up"))) << out;
    EXPECT_TRUE(out.ends_with(line(builtinTemplateID("Presentation"), "built-in", "Content", "Presentation")));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 22);
    EXPECT_EQ(capture.err(), "");
  }
  writeTemplates(R"([{"id":"0b7e6c2a-1111-4222-8333-444455556666","name":" Weekly Sync ","prompt":"Short."}])");
  {
    OutputCapture capture;
    runListTemplates(templates());
    EXPECT_TRUE(capture.out().ends_with(line(kOwnID, "custom", "Custom", "Weekly Sync"))) << capture.out();
  }
  // An unusable file leaves the built-ins, and is not rewritten.
  const std::string clash = R"([{"name":"quick summary","prompt":"p"}])";
  writeTemplates(clash);
  OutputCapture capture;
  runListTemplates(templates());
  EXPECT_EQ(capture.err(),
            "! your templates file couldn’t be read (More than one template is called “quick summary”.); built-ins "
            "only\n");
  const std::string out = capture.out();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 22);
  EXPECT_EQ(readFile(templates()), clash);
}

TEST_F(TemplateVerbs, SummarizeTemplateChoosesByTrimmedNameOrById) {
  writeTemplates(R"([{"id":"0b7e6c2a-1111-4222-8333-444455556666","name":" Weekly Sync ","prompt":"Keep it short."}])");
  const auto file = writeText("sync.txt", "We ship on Friday.");
  engine->pieces = {"- Ship Friday"};
  OutputCapture capture;
  runSummarizeTemplate({"tessary", "--summarize-template", file.string(), "--template", "weekly sync", "--show-prompt"},
                       templates(), services);
  const auto id = services.index()->allDocumentIDs().at(0).rawValue();
  EXPECT_EQ(capture.err(), "▸ template “Weekly Sync” (custom, " + std::string(kOwnID) + ") on doc " + id +
                               " — first model load ~30–60s…\n");
  const std::string out = capture.out();
  EXPECT_TRUE(out.starts_with("--- instruction ---\nKeep it short.\n--- end instruction ---\n"
                              "\n--- summary:Weekly Sync  (engine: gemma-e4b) ---\n- Ship Friday\n--- end ---\n"))
      << out;
  const auto outputs = services.index()->outputs(DocumentID(id));
  ASSERT_EQ(outputs.size(), 1u);
  ASSERT_TRUE(outputs[0].templateRecipe);
  EXPECT_EQ(outputs[0].templateRecipe->templateID, kOwnID);
  EXPECT_NE(engine->prompts().at(0).user.find("Keep it short."), std::string::npos);
}

TEST_F(TemplateVerbs, SummarizeTemplateRefusals) {
  const auto file = writeText("sync.txt", "We ship on Friday.");
  const std::string f = file.string();
  struct Case {
    Arguments arguments;
    std::string err;
  };
  const std::string usage =
      "usage: --summarize-template <docID|transcript.txt> (--template <name> | --template-id <uuid>)";
  const Case cases[] = {
      {{"tessary", "--summarize-template"}, usage + " [--show-prompt]\n"},
      {{"tessary", "--summarize-template", f}, usage + "\n"},
      {{"tessary", "--summarize-template", f, "--template-id", "nope", "--template", "Stand-up"},
       "✗ no template has the id nope — see --list-templates\n"},
      {{"tessary", "--summarize-template", f, "--template-id", kOwnID},
       "✗ no template has the id " + std::string(kOwnID) + " — see --list-templates\n"},
      {{"tessary", "--summarize-template", f, "--template", " Weekly "},
       "✗ no template is called “ Weekly ” — see --list-templates\n"},
      {{"tessary", "--summarize-template", (root / "gone.txt").string(), "--template", "stand-up"},
       "usage: provide a doc id (from --transcribe) or a transcript .txt/.md file\n"},
  };
  for (const auto& c : cases) {
    OutputCapture capture;
    runSummarizeTemplate(c.arguments, templates(), services);
    EXPECT_EQ(capture.err(), c.err) << c.arguments.back();
    EXPECT_EQ(capture.out(), "");
  }
  EXPECT_EQ(services.index()->allDocumentIDs().size(), 0u);
  EXPECT_TRUE(engine->prompts().empty());

  // The instruction shows before the model runs, also when it then fails.
  engine->failure = "No model.";
  OutputCapture capture;
  runSummarizeTemplate({"tessary", "--summarize-template", f, "--template-id",
                        text::lowercased(builtinTemplateID("Stand-up")), "--show-prompt"},
                       templates(), services);
  EXPECT_TRUE(capture.out().starts_with("--- instruction ---\nSummarize this stand-up.")) << capture.out();
  EXPECT_TRUE(capture.err().ends_with("✗ template summary failed: Unsupported: No model.\n")) << capture.err();
}

}  // namespace
}  // namespace tessary::headless::testing
