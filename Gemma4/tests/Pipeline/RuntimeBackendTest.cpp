#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/Pipeline/Gemma4Pipeline.h"
#include "Gemma4/Pipeline/GemmaTurns.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/tests/Download/OwnerQueue.h"
#include "Gemma4/tests/Pipeline/TinyModelFolder.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;
using testing::writeTinyModel;

TEST(Gemma4PipelineTurns, ConversationText) {
  EXPECT_EQ(renderGemmaTurns("S", {{"user", "a"}, {"model", "b"}, {"user", "c"}}),
            "<bos><start_of_turn>system\nS<end_of_turn>\n<start_of_turn>user\na<end_of_turn>\n"
            "<start_of_turn>model\nb<end_of_turn>\n<start_of_turn>user\nc<end_of_turn>\n<start_of_turn>model\n");
}

TEST(Gemma4PipelineRuntime, LoadsATinyFolderAndStreamsWhatChatReturns) {
  const auto root = fs::temp_directory_path() / ("pipeline-runtime-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const auto folder = writeTinyModel(root / "tiny");
  testing::OwnerQueue owner;
  Gemma4Pipeline pipeline(owner.post());
  std::optional<std::exception_ptr> loaded;
  pipeline.load(folder, false, [&](std::exception_ptr e) { loaded = e; });
  ASSERT_TRUE(owner.pumpUntil([&] { return loaded.has_value(); }));
  ASSERT_FALSE(*loaded);
  ASSERT_TRUE(pipeline.isReady());

  std::optional<std::string> whole;
  pipeline.chat("hello", std::nullopt, 0, 6, [&](std::optional<std::string> text, std::exception_ptr error) {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
    whole = text.value_or("<error>");
  });
  ASSERT_TRUE(owner.pumpUntil([&] { return whole.has_value(); }));

  const auto stream = pipeline.chatStream("hello", std::nullopt, 0, 6);
  std::string streamed;
  while (auto piece = stream->next()) streamed += *piece;
  EXPECT_EQ(streamed, *whole);  // greedy: the same reply either way
  ASSERT_TRUE(owner.pumpUntil([&] { return pipeline.isReady(); }));

  std::optional<std::exception_ptr> failed;
  pipeline.load(root / "missing", false, [&](std::exception_ptr e) { failed = e; });
  ASSERT_TRUE(owner.pumpUntil([&] { return failed.has_value(); }));
  EXPECT_TRUE(*failed);
  EXPECT_EQ(pipeline.state().kind, Gemma4Pipeline::State::Kind::unloaded);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tessary::gemma4
