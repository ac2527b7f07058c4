#include <ATen/ops/equal.h>
#include <ATen/ops/randn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/JsonText.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "Gemma4/Tensors/ModelWeights.h"

namespace tessary::gemma4 {
namespace {

using files::testing::TemporaryFolder;

std::vector<StoredTensor> someWeights() {
  at::manual_seed(3);
  return {{"a.weight", at::randn({16, 8})},               // 512 bytes
          {"b.weight", at::randn({4, 8}).to(at::kHalf)},  // 64 bytes
          {"c.weight", at::randn({32, 8})},               // 1024 bytes
          {"d.scales", at::randn({2})}};
}

void expectSame(const TensorMap& read, const std::vector<StoredTensor>& written) {
  ASSERT_EQ(read.size(), written.size());
  for (const StoredTensor& stored : written) {
    ASSERT_TRUE(read.count(stored.name)) << stored.name;
    EXPECT_TRUE(at::equal(read.at(stored.name), stored.tensor)) << stored.name;
  }
}

TEST(ModelWeights, ShardsWithIndexRoundTrip) {
  TemporaryFolder folder;
  const auto weights = someWeights();
  const auto written = writeModelWeights(folder.path(), weights, 600);
  // a+b fit 600 bytes, c gets a shard of its own, d follows it.
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[0].filename(), "model-00001-of-00003.safetensors");
  EXPECT_EQ(written[3].filename(), kSafeTensorsIndexFile);
  const json::Json index = json::parse(files::readFile(written[3]));
  EXPECT_EQ(index["metadata"]["total_size"].get<std::uint64_t>(), 512u + 64u + 1024u + 8u);
  EXPECT_EQ(index["weight_map"]["c.weight"], "model-00002-of-00003.safetensors");
  expectSame(loadModelWeights(folder.path()), weights);
}

TEST(ModelWeights, SingleFileWithoutIndexAndOtherFilesIgnored) {
  TemporaryFolder folder;
  const auto weights = someWeights();
  const auto written = writeModelWeights(folder.path(), weights, 1u << 30);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].filename(), "model.safetensors");
  files::writeFileAtomically(folder / "pytorch_model.bin", "not to be read");
  expectSame(loadModelWeights(folder.path()), weights);
}

TEST(ModelWeights, IndexProblemsAreRefused) {
  struct Case {
    const char* label;
    std::string index;
    TessaryError::Case kind;
  };
  const std::vector<Case> cases = {
      {"escaping shard name", R"({"weight_map": {"a.weight": "../model.safetensors"}})",
       TessaryError::Case::invalidInput},
      {"tensor missing from its shard", R"({"weight_map": {"zz": "model.safetensors"}})",
       TessaryError::Case::notFound},
      {"no weight map", R"({"metadata": {}})", TessaryError::Case::invalidInput},
      {"not json", "{", TessaryError::Case::invalidInput},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    writeModelWeights(folder.path(), someWeights(), 1u << 30);
    files::writeFileAtomically(folder / kSafeTensorsIndexFile, c.index);
    try {
      loadModelWeights(folder.path());
      ADD_FAILURE() << c.label << " was accepted";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.label << ": " << error.what();
    }
  }
}

TEST(ModelWeights, NameInTwoFilesOrNoFileIsRefused) {
  TemporaryFolder folder;
  EXPECT_THROW(loadModelWeights(folder.path()), TessaryError);
  writeSafeTensors(folder / "one.safetensors", {{"x", at::randn({2})}});
  writeSafeTensors(folder / "two.safetensors", {{"x", at::randn({2})}});
  EXPECT_THROW(loadModelWeights(folder.path()), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
