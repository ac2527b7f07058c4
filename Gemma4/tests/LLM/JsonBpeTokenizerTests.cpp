#include <gtest/gtest.h>

#include <string>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "Gemma4/LLM/Tokenizer.h"

namespace tessary::gemma4 {
namespace {

using files::testing::TemporaryFolder;

std::string tokenizerJson(const std::string& vocab, const std::string& merges = "[]",
                          const std::string& added = "[]") {
  return R"({"added_tokens":)" + added + R"(,"model":{"type":"BPE","vocab":)" + vocab + R"(,"merges":)" + merges +
         "}}";
}

// The load error of `text`, or "" when it loads.
std::string loadError(const std::string& text) {
  try {
    makeJsonBpeTokenizer(text, std::nullopt, std::nullopt);
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
    return error.message();
  }
  return "";
}

TEST(JsonBpeTokenizer, TokenIdsMustBeWholeNumbersInRange) {
  struct Case {
    const char* id;
    bool loads;
  };
  const Case cases[] = {
      {"0", true},
      {"2147483646", true},  // the largest id
      {"2147483647", false},
      {"1e19", false},  // once undefined behaviour, read as INT64_MIN
      {"18446744073709551615", false},
      {"-1", false},
      {"1.5", false},  // once silently truncated
      {"7.0", false},
      {R"("7")", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string inVocab = loadError(tokenizerJson(std::string(R"({"piece":)") + c.id + "}"));
    const std::string added =
        loadError(tokenizerJson("{}", "[]", std::string(R"([{"content":"<mark>","id":)") + c.id + "}]"));
    if (c.loads) {
      EXPECT_EQ(inVocab, "");
      EXPECT_EQ(added, "");
      continue;
    }
    EXPECT_NE(inVocab.find("\"piece\""), std::string::npos) << inVocab;
    EXPECT_NE(added.find("\"<mark>\""), std::string::npos) << added;
  }
}

TEST(JsonBpeTokenizer, VocabularySizeIsOneMoreThanTheLargestId) {
  EXPECT_EQ(makeJsonBpeTokenizer(tokenizerJson(R"({"a":0,"b":5})"), std::nullopt, std::nullopt)->vocabularySize(),
            6);
  const auto largest = makeJsonBpeTokenizer(tokenizerJson(R"({"a":)" + std::to_string(kMaxTokenId) + "}"),
                                             std::nullopt, std::nullopt);
  EXPECT_EQ(largest->vocabularySize(), kMaxTokenId + 1);
  EXPECT_EQ(makeJsonBpeTokenizer(tokenizerJson("{}"), std::nullopt, std::nullopt)->vocabularySize(), 0);
}

TEST(JsonBpeTokenizer, MalformedFilesAreClearLoadErrors) {
  const std::string huge(100000, 'x');
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    const char* name;
    std::string text;
    const char* mentions;
  };
  const Case cases[] = {
      {"vocabulary that is a bare number", tokenizerJson("7"), "\"vocab\""},  // once a one-entry vocabulary
      {"no vocabulary", R"({"model":{"type":"BPE"}})", "\"vocab\""},
      {"no model", R"({"added_tokens":[]})", "\"model\""},
      {"not BPE", R"({"model":{"type":"Unigram","vocab":{}}})", "BPE"},
      {"merge without a space", tokenizerJson("{}", R"([")" + huge + R"("])"), "merge"},
      {"merge of one piece", tokenizerJson("{}", R"([["a"]])"), "merge"},
      {"merge piece that is not text", tokenizerJson("{}", R"([["a",1]])"), "merge piece"},
      {"deep value before another key", R"({"a":)" + deep + R"(,"model":{"vocab":{}}})", "not valid JSON"},
      {"deep merges", tokenizerJson("{}", "[" + deep + "]"), "not valid JSON"},
      {"token with a huge name", tokenizerJson(R"({")" + huge + R"(":-1})"), "the token"},
      {"added token without content", tokenizerJson("{}", "[]", R"([{"id":3}])"), "added token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = loadError(c.text);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_LT(error.size(), 400u) << "a bad value is quoted whole";
  }
}

TEST(JsonBpeTokenizer, DeepTokenizerConfigIsALoadError) {
  TemporaryFolder folder;
  files::writeFileAtomically(folder / "tokenizer.json", tokenizerJson(R"({"<bos>":0,"<eos>":1})"));
  files::writeFileAtomically(folder / "tokenizer_config.json",
                             R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"b":0})");
  try {
    Gemma4TokenizerLoader::load(folder.path());
    ADD_FAILURE() << "loaded";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
    EXPECT_NE(error.message().find("tokenizer_config.json"), std::string::npos);
  }
}

}  // namespace
}  // namespace tessary::gemma4
