// The process entry's parser walking the real verb table.
#include <gtest/gtest.h>

#include <vector>

#include "App/EvaluationCommands/HeadlessVerbs.h"
#include "App/Shell/Rules/CommandLine.h"

namespace tessary {
namespace {

shell::LaunchDecision parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tessary");
  return shell::parseCommandLine(words, headlessVerbs(), true);
}

// The usage error's message, or "headless" / "windowed" / "help".
std::string outcome(const std::vector<std::string>& words) {
  const auto decision = parse(words);
  if (std::holds_alternative<shell::LaunchDecision::Headless>(decision.value)) return "headless";
  if (std::holds_alternative<shell::LaunchDecision::Windowed>(decision.value)) return "windowed";
  if (std::holds_alternative<shell::LaunchDecision::Help>(decision.value)) return "help";
  const auto& error = std::get<shell::LaunchDecision::UsageError>(decision.value);
  EXPECT_EQ(error.status, 2);
  const std::string prefix = "tessary: ";
  EXPECT_TRUE(error.text.starts_with(prefix));
  return error.text.substr(prefix.size(), error.text.find("\n\n") - prefix.size());
}

TEST(VerbTableWalk, AcceptsAndRefusesAsTheTableSays) {
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const Case cases[] = {
      {{"--selfcheck"}, "headless"},
      {{"--selfcheck", "now"}, "unexpected argument \"now\"."},
      {{"--ask"}, "--ask needs a value."},
      {{"--ask", "-x"}, "--ask needs a value."},
      {{"--mic-check"}, "headless"},
      {{"--mic-check", "-x"}, "unknown option \"-x\"."},
      {{"--mic-check", "--scratch-vault", "/tmp/s"}, "headless"},
      {{"--chat", "q", "--thread", "-1"}, "headless"},
      {{"--chat", "q", "--thread", "--all-sources"}, "--thread needs a value."},
      {{"--thread", "t1", "--chat", "what changed?"}, "headless"},
      {{"--ask", "q", "--ask", "r"}, "--ask given more than once."},
      {{"--ask", "q", "--search", "r"}, "--ask and --search cannot be combined."},
      {{"--ask", "q", "--out", "f"}, "--out is not an option of --ask."},
      {{"--ask", "q", "--all-sources"}, "--all-sources is not an option of --ask."},
      {{"--reassign", "doc_1"}, "--reassign needs --from-sec."},
      {{"--reassign", "doc_1", "--from-sec", "1"}, "--reassign needs --speaker-to."},
      {{"--embedding-eval", "x"}, "--embedding-eval needs --questions."},
      {{"--scratch-vault", "/a", "--search", "q", "--scratch-vault", "/b"}, "--scratch-vault given more than once."},
      {{"--thread", "t"}, "--thread needs a command — it is not a windowed option."},
      {{"--Ask", "q"}, "unknown option \"--Ask\"."},
      {{"--keep"}, "--keep needs a value."},
      {{"--keep", "3"}, "--keep needs a command — it is not a windowed option."},
      {{"--rehear-compare", "f.wav", "--keep", "3"}, "headless"},
      {{"--export-meeting", "doc_1", "--to", "/out", "--include", "audio"}, "headless"},
      {{"--reindex-memory", "--force"}, "headless"},
      {{"--meeting-file", "rec.mp3", "--scratch-vault", "/tmp/s"}, "headless"},
      {{"--scratch-vault", "/tmp/s"}, "windowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : ""));
    EXPECT_EQ(outcome(c.words), c.expected);
  }
}

TEST(VerbTableWalk, EveryVerbRunsWithTheScratchVault) {
  for (const auto& [verb, entry] : CommandSpec::verbs()) {
    std::vector<std::string> words{verb};
    if (entry.positional == CommandSpec::Positional::required) words.push_back("value");
    for (const auto& option : entry.requiredOptions) words.insert(words.end(), {option, "v"});
    words.insert(words.end(), {"--scratch-vault", "/tmp/scratch"});
    EXPECT_EQ(outcome(words), "headless") << verb;
  }
}

TEST(VerbTableWalk, HelpVerbsListsTheWholeTableSorted) {
  const auto decision = parse({"--help-verbs"});
  const auto& help = std::get<shell::LaunchDecision::Help>(decision.value);
  std::string expected = "Headless verbs:\n";
  for (const auto& verb : headlessVerbs()) expected += "  " + verb + "\n";
  EXPECT_EQ(help.text, expected);
  EXPECT_NE(help.text.find("  --ask\n  --ask-context\n  --autotitle\n"), std::string::npos);
}

}  // namespace
}  // namespace tessary
