#include "App/EvaluationCommands/CommandSpec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "App/EvaluationCommands/HeadlessVerbs.h"

namespace tessary {
namespace {

TEST(CommandSpec, OptionSetsAreExactlyThePublishedLists) {
  const CommandSpec::Words values{
      "--ax-probe-app", "--category", "--rewrite-probe-switch", "--chunk-ms", "--count", "--dims", "--engine",
      "--format", "--from-sec", "--include", "--keep", "--lang", "--mode", "--name", "--out", "--prompt",
      "--providers", "--questions", "--meeting", "--rounds", "--speaker-to", "--speed", "--summary", "--switches",
      "--tail", "--template", "--template-id", "--thread", "--to", "--to-sec", "--type"};
  const CommandSpec::Words switches{"--all-sources", "--app-start", "--ax-probe-tree", "--ax-probe-write",
                                    "--force", "--rewrite-probe-disturb", "--rewrite-probe-restore",
                                    "--show-prompt"};
  EXPECT_EQ(CommandSpec::verbs().size(), 71u);
  EXPECT_EQ(values.size(), 31u);
  EXPECT_EQ(CommandSpec::valueOptions(), values);
  EXPECT_EQ(CommandSpec::switches(), switches);
  EXPECT_EQ(CommandSpec::globalOptions(), CommandSpec::Words{"--scratch-vault"});
}

TEST(CommandSpec, EveryEntryKeepsTheTableRules) {
  for (const auto& [word, verb] : CommandSpec::verbs()) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(word.starts_with("--"));
    for (const auto& value : verb.values) EXPECT_FALSE(verb.flags.contains(value));
    for (const auto& needed : verb.requiredOptions) EXPECT_TRUE(verb.values.contains(needed));
    EXPECT_FALSE(CommandSpec::isValueOption(word) || CommandSpec::isSwitch(word));
  }
  for (const auto& value : CommandSpec::valueOptions()) EXPECT_FALSE(CommandSpec::isSwitch(value)) << value;
}

TEST(CommandSpec, HeadlessVerbsAreTheTableKeys) {
  ASSERT_EQ(headlessVerbs().size(), CommandSpec::verbs().size());
  EXPECT_TRUE(std::equal(headlessVerbs().begin(), headlessVerbs().end(), CommandSpec::verbs().begin(),
                         [](const std::string& name, const auto& entry) { return name == entry.first; }));
}

TEST(CommandSpec, LookUpIsExact) {
  struct Case {
    const char* word;
    bool verb, value, flag, global;
  };
  const Case cases[] = {
      {"--ask", true, false, false, false},          {"--Ask", false, false, false, false},
      {"--thread", false, true, false, false},       {"--force", false, false, true, false},
      {"--scratch-vault", false, false, false, true}, {"--keep", false, true, false, false},
      {"ask", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(CommandSpec::verb(c.word) != nullptr, c.verb);
    EXPECT_EQ(CommandSpec::isValueOption(c.word), c.value);
    EXPECT_EQ(CommandSpec::isSwitch(c.word), c.flag);
    EXPECT_EQ(CommandSpec::isGlobalOption(c.word), c.global);
  }
  const auto* reassign = CommandSpec::verb("--reassign");
  ASSERT_NE(reassign, nullptr);
  EXPECT_EQ(reassign->positional, CommandSpec::Positional::required);
  EXPECT_EQ(reassign->requiredOptions, (CommandSpec::Words{"--from-sec", "--speaker-to", "--to-sec"}));
  EXPECT_EQ(CommandSpec::verb("--mic-check")->positional, CommandSpec::Positional::optional);
  EXPECT_EQ(CommandSpec::verb("--selfcheck")->positional, CommandSpec::Positional::forbidden);
}

}  // namespace
}  // namespace tessary
