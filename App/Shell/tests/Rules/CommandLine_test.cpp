#include "App/Shell/Rules/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessary::shell {
namespace {

using P = CommandSpec::Positional;

// A small table in the verbs' shape: one verb of each positional kind.
const CommandSpec::Table kVerbs = {
    {"--ask", {P::required, {"--thread"}, {"--all-sources"}, {}}},
    {"--ax-probe", {P::optional, {"--ax-probe-app"}, {"--ax-probe-tree"}, {}}},
    {"--create-custom", {P::required, {"--prompt", "--name"}, {}, {"--prompt", "--name"}}},
    {"--chunk-stats", {P::forbidden, {}, {}, {}}},
    {"--rehear-compare", {P::required, {"--keep"}, {}, {}}},
    {"--listed-only-in-table", {P::forbidden, {}, {}, {}}},
};
const CommandSpec::Words kValueOptions = {"--thread", "--ax-probe-app", "--prompt", "--name", "--keep", "--out"};
const CommandSpec::Words kFlagOptions = {"--all-sources", "--ax-probe-tree", "--force"};
const CommandSpec::Words kGeneral = {"--scratch-vault"};
const CommandSpec::Words kVerbNames = {"--ask", "--ax-probe", "--create-custom", "--chunk-stats",
                                       "--rehear-compare", "--only-in-names"};
const VerbTable kTable{kVerbs, kValueOptions, kFlagOptions, kGeneral};

LaunchDecision parse(std::vector<std::string> args, bool release = true) {
  args.insert(args.begin(), "/usr/bin/tessary");
  return parseCommandLine(args, kVerbNames, release, kTable);
}

template <class T>
std::optional<T> as(const LaunchDecision& decision) {
  if (const T* value = std::get_if<T>(&decision.value)) return *value;
  return std::nullopt;
}

std::string usageWith(std::string_view message) {
  return "tessary: " + std::string(message) + "\n\n" + std::string(usageText()) + "\n";
}

TEST(CommandLineTest, UsageTextHasElevenLinesAndAlignedColumns) {
  const std::string text(usageText());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
  EXPECT_NE(text.back(), '\n');
  for (std::string_view line : {"  tessary                          Launch the app.",
                                "  tessary --help                   Show this help and exit.",
                                "  tessary --scratch-vault <dir>    Launch against a throwaway vault (QA only)."}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(line.find_first_not_of(' ', 35), 35u) << line;
    EXPECT_EQ(line[34], ' ') << line;
  }
}

TEST(CommandLineTest, HelpWinsOverEverythingElse) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--bogus", "--help"}, {"--ask", "q", "-h"}, {"--help-verbs", "--help"}}) {
    const auto help = as<LaunchDecision::Help>(parse(args));
    ASSERT_TRUE(help) << args.front();
    EXPECT_EQ(help->text, usageText());
  }
}

TEST(CommandLineTest, HelpVerbsListsTheDispatcherNamesAscending) {
  const auto help = as<LaunchDecision::Help>(parse({"--bogus", "--help-verbs"}));
  ASSERT_TRUE(help);
  EXPECT_EQ(help->text,
            "Headless verbs:\n  --ask\n  --ax-probe\n  --chunk-stats\n  --create-custom\n  --only-in-names\n"
            "  --rehear-compare\n");
}

TEST(CommandLineTest, UsageErrorsCarryTheFirstProblemAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"stray"}, "unexpected argument \"stray\"."},
      {{"--bogus"}, "unknown option \"--bogus\"."},
      {{"--ask", "q", "--ask", "r"}, "--ask given more than once."},
      {{"--ask"}, "--ask needs a value."},
      {{"--ask", "-q"}, "--ask needs a value."},
      {{"--ask", "q", "--thread", "t", "--thread", "u"}, "--thread given more than once."},
      {{"--ask", "q", "--thread"}, "--thread needs a value."},
      {{"--ask", "q", "--thread", "--force"}, "--thread needs a value."},
      {{"--scratch-vault"}, "--scratch-vault needs a value."},
      {{"--scratch-vault", "--x"}, "--scratch-vault needs a value."},
      {{"--scratch-vault", "a", "--scratch-vault", "b"}, "--scratch-vault given more than once."},
      {{"--screen"}, "--screen needs 1 value."},
      {{"--screen", "--collapsed"}, "--screen needs 1 value."},
      {{"--demo-command", "one"}, "--demo-command needs 2 values."},
      {{"--collapsed", "--collapsed"}, "--collapsed given more than once."},
      {{"--ask", "q", "--collapsed"}, "--collapsed is a windowed option and cannot be combined with --ask."},
      {{"--ask", "q", "--force"}, "--force is not an option of --ask."},
      {{"--create-custom", "c", "--prompt", "p"}, "--create-custom needs --name."},
      {{"--create-custom", "c"}, "--create-custom needs --name."},
      {{"--ask", "q", "--chunk-stats"}, "--ask and --chunk-stats cannot be combined."},
      {{"--thread", "t"}, "--thread needs a command — it is not a windowed option."},
      {{"--keep"}, "--keep needs a value."},
      {{"--keep", "3"}, "--keep needs a command — it is not a windowed option."},
      {{"--only-in-names"}, "unknown option \"--only-in-names\"."},
      {{"--listed-only-in-table"}, "unknown option \"--listed-only-in-table\"."},
      {{"--collapsed", "stray"}, "unexpected argument \"stray\"."},
  };
  for (const Case& c : cases) {
    const auto error = as<LaunchDecision::UsageError>(parse(c.args));
    ASSERT_TRUE(error) << c.message;
    EXPECT_EQ(error->text, usageWith(c.message));
    EXPECT_EQ(error->status, 2);
  }
}

TEST(CommandLineTest, VerbLinesBecomeHeadless) {
  const std::vector<std::vector<std::string>> lines = {
      {"--ask", "what"},
      {"--thread", "t", "--ask", "what"},
      {"--ask", "what", "--all-sources", "--scratch-vault", "/tmp/s"},
      {"--ax-probe"},
      {"--ax-probe", "app", "--ax-probe-tree"},
      {"--chunk-stats"},
      {"--create-custom", "c", "--name", "n", "--prompt", "p"},
      {"--rehear-compare", "f", "--keep", "-3"},
      {"--scratch-vault", "-dashed", "--chunk-stats"},
  };
  for (const auto& args : lines) {
    EXPECT_TRUE(std::holds_alternative<LaunchDecision::Headless>(parse(args).value)) << args.front();
  }
}

TEST(CommandLineTest, WindowedLinesAndTheirOnboardingFlags) {
  using W = LaunchDecision::Windowed;
  struct Case {
    std::vector<std::string> args;
    bool release;
    W expected;
  };
  const Case cases[] = {
      {{}, true, W{}},
      {{"--force-onboarding"}, true, W{std::nullopt, {"--force-onboarding"}, true, false}},
      {{"--scratch-vault", "~/s", "--collapsed"}, true, W{"~/s", {"--collapsed"}, false, true}},
      {{"--scratch-vault", "s", "--force-onboarding", "--screen", "chat"}, true,
       W{"s", {"--force-onboarding", "--screen"}, true, false}},
      {{"--scratch-vault", "s", "--open", "abc"}, true, W{"s", {"--open"}, false, false}},
      {{"--reduce-motion", "--demo-command", "a", "b"}, false,
       W{std::nullopt, {"--reduce-motion", "--demo-command"}, false, true}},
      {{"--screen", "-dash"}, false, W{std::nullopt, {"--screen"}, false, true}},
  };
  for (const Case& c : cases) {
    const auto windowed = as<W>(parse(c.args, c.release));
    ASSERT_TRUE(windowed) << (c.args.empty() ? "(none)" : c.args.front());
    EXPECT_EQ(*windowed, c.expected);
  }
}

TEST(CommandLineTest, ReleaseBuildRefusesDevelopmentAndUnscopedQaOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const Case cases[] = {
      {{"--collapsed"}, "tessary: --collapsed is a QA option and needs --scratch-vault <dir> in a release build.\n"},
      {{"--force-onboarding", "--open", "x"},
       "tessary: --open is a QA option and needs --scratch-vault <dir> in a release build.\n"},
      {{"--scratch-vault", "s", "--reduce-motion"}, "tessary: --reduce-motion is a development-only option.\n"},
      {{"--collapsed", "--demo-drawer"}, "tessary: --demo-drawer is a development-only option.\n"},
  };
  for (const Case& c : cases) {
    const auto error = as<LaunchDecision::UsageError>(parse(c.args));
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->text, c.text);
    EXPECT_EQ(error->status, 2);
  }
}

TEST(CommandLineTest, ApplicationTableIsTheVerbsOwn) {
  const VerbTable table = VerbTable::application();
  EXPECT_TRUE(table.generalValueOptions.contains("--scratch-vault"));
  EXPECT_TRUE(table.valueOptions.contains("--keep"));
  EXPECT_FALSE(table.verbs.empty());
}

}  // namespace
}  // namespace tessary::shell
