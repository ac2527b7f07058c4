#include "Transcription/Transcribers/SpeechRouting.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using L = UnifiedLanguage;

SpeechEngineChoice unified(L language) {
  return SpeechEngineChoice::unified(language);
}
const SpeechEngineChoice nemotron = SpeechEngineChoice::nemotron35();

TEST(SpeechRoutingTest, ChoiceForLanguageCode) {
  struct Case {
    std::string code;
    SpeechEngineChoice expected;
  };
  const Case cases[] = {
      {"", unified(L::auto_)},
      {"  AUTO\t", unified(L::auto_)},
      {"\tde-AT", unified(L::de)},
      {"EN_us", nemotron},
      {"-", nemotron},
      {"-fr", unified(L::fr)},
      {"auto-x", nemotron},
      {"zh", nemotron},
      {"uk", unified(L::uk)},
      {"de\n", nemotron},
      {"en-GB", unified(L::en)},
      {"pt-BR", unified(L::pt)},
      {"ja", nemotron},
      {"sr-Latn-RS", nemotron},
      {"de\u00a0", unified(L::de)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpeechRouting::choiceForLanguageCode(c.code), c.expected) << "code: [" << c.code << "]";
  }
}

TEST(SpeechRoutingTest, LocaleCode) {
  struct Case {
    std::optional<std::string> code;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "auto"}, {"", "auto"},    {"EN", "en-US"},     {"en-gb", "en-GB"}, {"pt", "pt-PT"},
      {"pt-br", "pt-BR"},     {"ko", "auto"},  {"a-b-c", "auto"},   {"-x-", "auto"},    {"HI-in", "hi-IN"},
      {"ko-KR", "ko-KR"},     {" de", "auto"}, {"de--at", "de-AT"}, {"ja", "ja-JP"},    {"zh", "zh-CN"},
  };
  for (const Case& c : cases) {
    const auto language = c.code ? std::optional<Language>(Language(*c.code)) : std::nullopt;
    EXPECT_EQ(SpeechRouting::localeCode(language), c.expected)
        << "code: [" << c.code.value_or("<none>") << "]";
  }
}

// The hint goes through the locale table, so codes it does not know detect.
TEST(SpeechRoutingTest, ChoiceForHintDiffersFromTheCodeForUnknownLocales) {
  struct Case {
    std::optional<std::string> language;
    SpeechEngineChoice forHint;
  };
  const Case cases[] = {
      {std::nullopt, unified(L::auto_)},
      {"de", unified(L::de)},
      {"en", unified(L::en)},
      {"pt-BR", unified(L::pt)},
      {"ja", nemotron},
      {"hi", nemotron},
      {"ko", unified(L::auto_)},
      {"sr-Latn-RS", unified(L::auto_)},
      {"ko-KR", nemotron},
  };
  for (const Case& c : cases) {
    const LanguageHint hint{c.language ? std::optional<Language>(Language(*c.language)) : std::nullopt};
    EXPECT_EQ(SpeechRouting::choiceFor(hint), c.forHint) << c.language.value_or("<none>");
  }
  EXPECT_EQ(SpeechRouting::choiceFor(std::nullopt), unified(L::auto_));
  EXPECT_EQ(SpeechRouting::choiceForLanguageCode("ko"), nemotron);
  EXPECT_EQ(SpeechRouting::choiceForLanguageCode("sr-Latn-RS"), nemotron);
}

TEST(SpeechRoutingTest, UnifiedLanguagesKeepTheirOrderAndRawValues) {
  const auto all = allCases<UnifiedLanguage>();
  ASSERT_EQ(all.size(), 26u);
  EXPECT_EQ(rawValue(all.front()), "auto");
  EXPECT_EQ(rawValue(all[1]), "bg");
  EXPECT_EQ(rawValue(all.back()), "uk");
}

}  // namespace
}  // namespace tessary
