#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Core/Base/TessaryError.h"
#include "Core/Json/DecodingError.h"
#include "Gemma4/Training/Gemma4LoRAData.h"

namespace tessary::gemma4 {
namespace {

class LoRAData : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("tessary-lora-data-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  std::filesystem::path folder_;
};

TEST(ChatTemplate, TurnsRolesAndJoins) {
  EXPECT_EQ(applyGemma4ChatTemplate({{"user", "Hi"}, {"assistant", "Hello"}}),
            "<start_of_turn>user\nHi<end_of_turn>\n<start_of_turn>model\nHello<end_of_turn>");
  EXPECT_EQ(applyGemma4ChatTemplate({{"Assistant", "a"}, {"tool", "b"}, {"system", "c"}, {"model", "d"}}),
            "<start_of_turn>user\na<end_of_turn>\n<start_of_turn>user\nb<end_of_turn>\n"
            "<start_of_turn>system\nc<end_of_turn>\n<start_of_turn>model\nd<end_of_turn>");
  EXPECT_EQ(applyGemma4ChatTemplate({}), "");
}

TEST(ChatTemplate, LinesBreakAtEveryUnicodeNewline) {
  const auto lines = splitAtNewlines("a\r\nb\xC2\x85" "c\xE2\x80\xA8" "d\xE2\x80\xA9" "e\x0B" "f\x0C" "g");
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
            (std::vector<std::string>{"a", "", "b", "c", "d", "e", "f", "g"}));
}

TEST_F(LoRAData, TextSplitsChooseJsonlAndSkipWhatIsNotARecord) {
  write("train.jsonl",
        "{\"messages\": [{\"role\": \"user\", \"content\": \"Hi\"}]}\n"
        " {\"text\": \"leading space\"}\n"
        "[{\"text\": \"array\"}]\n"
        "{\"messages\": [], \"text\": \"plain\"}\r\n"
        "{\"messages\": []}\n"
        "{\"other\": 1}\n"
        "{\"messages\": [{\"role\": \"user\"}], \"text\": \"fallback\"}\n"
        "{not json\n");
  write("train.txt", "ignored when the JSONL exists\n");
  EXPECT_EQ(loadGemma4TrainingData(folder_, "train"),
            (std::vector<std::string>{"<start_of_turn>user\nHi<end_of_turn>", "plain", "fallback"}));

  const ChatFormatter formatter = [](const auto& messages) { return "F:" + messages.at(0).at("content"); };
  EXPECT_EQ(loadGemma4TrainingData(folder_, "train", formatter)[0], "F:Hi");

  write("valid.txt", "  \n\nline two\n");
  EXPECT_EQ(loadGemma4TrainingData(folder_, "valid", formatter), (std::vector<std::string>{"  ", "line two"}));

  write("empty.jsonl", "\n\n{\"other\": true}\n");
  try {
    loadGemma4TrainingData(folder_, "empty");
    ADD_FAILURE();
  } catch (const Gemma4LoRADataError& e) {
    EXPECT_EQ(e.errorDescription(), "Le dataset 'empty' est vide");
  }
  try {
    loadGemma4TrainingData(folder_ / "no such", "test");
    ADD_FAILURE();
  } catch (const Gemma4LoRADataError& e) {
    EXPECT_EQ(e.kind(), Gemma4LoRADataError::Case::fileNotFound);
    EXPECT_EQ(e.errorDescription(), "Fichier 'test' introuvable dans '" + folder_.string() + "/no%20such'");
  }
  write("latin.txt", "caf\xE9\n");
  EXPECT_THROW(loadGemma4TrainingData(folder_, "latin"), TessaryError);
}

TEST_F(LoRAData, MultimodalRecordsKeepOrderAndStayInsideTheDataDirectory) {
  write("mm.jsonl",
        "{\"messages\": [{\"role\": \"user\", \"content\": \"look\"}], \"image\": \"my photo.png\"}\n"
        "{\"messages\": []}\n"
        "{\"messages\": [{\"role\": \"user\", \"content\": \"hear\"}], \"audio\": \"a.wav\", \"image\": \"b.png\"}\n");
  const auto samples = loadGemma4MultimodalJSONL(folder_ / "mm.jsonl", folder_);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_TRUE(samples[0].hasImage);
  EXPECT_FALSE(samples[0].hasAudio);
  EXPECT_EQ(samples[0].audioPath, std::nullopt);
  EXPECT_EQ(samples[0].imagePath, (folder_ / "my photo.png").string());
  EXPECT_EQ(samples[1].audioPath, (folder_ / "a.wav").string());

  write("bad.jsonl", "{\"messages\": [{\"role\": \"user\"}], \"text\": \"x\"}\n");
  EXPECT_THROW(loadGemma4MultimodalJSONL(folder_ / "bad.jsonl", folder_), json::DecodingError);
  write("escape.jsonl", "{\"messages\": [{\"role\": \"user\", \"content\": \"x\"}], \"audio\": \"../../etc/passwd\"}\n");
  EXPECT_THROW(loadGemma4MultimodalJSONL(folder_ / "escape.jsonl", folder_), TessaryError);
  write("none.jsonl", "");
  EXPECT_TRUE(loadGemma4MultimodalJSONL(folder_ / "none.jsonl", folder_).empty());
}

}  // namespace
}  // namespace tessary::gemma4
