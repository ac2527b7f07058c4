#include <ATen/ops/allclose.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/ones.h>
#include <ATen/ops/randn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {
namespace {

using files::testing::TemporaryFolder;

at::Tensor seeded(std::vector<std::int64_t> shape, c10::ScalarType type) {
  at::manual_seed(7);
  return at::randn(shape).mul(100).to(type);
}

TEST(SafeTensors, EveryDTypeRoundTripsBitForBit) {
  TemporaryFolder folder;
  std::vector<StoredTensor> stored = {
      {"f32", seeded({3, 5}, at::kFloat)},
      {"f16", seeded({4}, at::kHalf)},
      {"bf16", seeded({2, 2, 3}, at::kBFloat16)},
      {"i32", seeded({6}, at::kInt)},
      {"i64", seeded({2, 3}, at::kLong)},
      {"u8", at::arange(0, 250, 7).to(at::kByte)},
      {"scalar", at::arange(3, 4).to(at::kFloat).reshape({})},
      {"empty", at::randn({0, 4})},
  };
  // Packed words keep their top bit: 0xFFFFFFFF is read back as -1 in int32.
  at::Tensor words = at::arange(-3, 3).to(at::kInt);
  stored.push_back({"u32", words, DType::U32});
  writeSafeTensors(folder / "w.safetensors", stored, {{"format", "pt"}});

  const SafeTensorsFile file = SafeTensorsFile::open(folder / "w.safetensors");
  EXPECT_EQ(file.metadata().at("format"), "pt");
  ASSERT_EQ(file.names().size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(file.names()[i], stored[i].name);  // the order they were written in
    const at::Tensor read = file.tensor(stored[i].name);
    EXPECT_EQ(read.scalar_type(), stored[i].tensor.scalar_type()) << stored[i].name;
    EXPECT_TRUE(at::equal(read, stored[i].tensor)) << stored[i].name;
  }
  EXPECT_EQ(file.info("u32").dtype, DType::U32);
  EXPECT_EQ(file.info("bf16").shape, (std::vector<std::int64_t>{2, 2, 3}));
  EXPECT_THROW(file.tensor("missing"), TessaryError);
}

TEST(SafeTensors, RequestedDTypeConvertsOnWrite) {
  TemporaryFolder folder;
  const at::Tensor values = at::randn({8});
  writeSafeTensors(folder / "w.safetensors", {{"half", values, DType::F16}});
  const at::Tensor read = loadSafeTensors(folder / "w.safetensors").at("half");
  EXPECT_EQ(read.scalar_type(), at::kHalf);
  EXPECT_TRUE(at::allclose(read.to(at::kFloat), values, 1e-2, 1e-2));
}

TEST(SafeTensors, DataStartsAlignedAndViewsDoNotWriteThroughToTheFile) {
  TemporaryFolder folder;
  const std::string bytes = encodeSafeTensors({{"x", at::ones({4})}});
  std::uint64_t headerLength = 0;
  std::memcpy(&headerLength, bytes.data(), 8);
  EXPECT_EQ((8 + headerLength) % 8, 0u);

  files::writeFileAtomically(folder / "w.safetensors", bytes);
  {
    at::Tensor view = loadSafeTensors(folder / "w.safetensors").at("x");
    view.mul_(5);
  }
  EXPECT_EQ(files::readFile(folder / "w.safetensors"), bytes);
}

TEST(SafeTensors, MisalignedDataIsCopied) {
  TemporaryFolder folder;
  // A hand-made header of odd length puts the float data at an odd address.
  const std::string header = R"({"x":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}} )";
  std::string bytes(8, '\0');
  const std::uint64_t length = header.size();
  std::memcpy(bytes.data(), &length, 8);
  bytes += header;
  const float values[2] = {1.5f, -2.0f};
  bytes.append(reinterpret_cast<const char*>(values), sizeof values);
  files::writeFileAtomically(folder / "odd.safetensors", bytes);
  const at::Tensor x = loadSafeTensors(folder / "odd.safetensors").at("x");
  EXPECT_FLOAT_EQ(x[0].item<float>(), 1.5f);
  EXPECT_FLOAT_EQ(x[1].item<float>(), -2.0f);
}

TEST(SafeTensors, DamagedFilesAreRefusedWithTheirName) {
  const std::string good = encodeSafeTensors({{"x", at::ones({2, 2})}});
  auto withHeader = [](const std::string& header, std::size_t dataBytes) {
    std::string bytes(8, '\0');
    const std::uint64_t length = header.size();
    std::memcpy(bytes.data(), &length, 8);
    return bytes + header + std::string(dataBytes, '\0');
  };
  struct Case {
    const char* label;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"truncated data", good.substr(0, good.size() - 4)},
      {"header longer than file",
       [&] {
         std::string b = good;
         const std::uint64_t huge = 1u << 20;
         std::memcpy(b.data(), &huge, 8);
         return b;
       }()},
      {"not json", withHeader("{nope", 0)},
      {"not an object", withHeader("[1]", 0)},
      {"unknown dtype", withHeader(R"({"x":{"dtype":"F8","shape":[1],"data_offsets":[0,1]}})", 1)},
      {"size mismatch", withHeader(R"({"x":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})", 8)},
      {"range outside", withHeader(R"({"x":{"dtype":"U8","shape":[4],"data_offsets":[4,8]}})", 4)},
      {"reversed range", withHeader(R"({"x":{"dtype":"U8","shape":[0],"data_offsets":[4,0]}})", 4)},
      {"negative extent", withHeader(R"({"x":{"dtype":"U8","shape":[-1],"data_offsets":[0,0]}})", 0)},
      {"missing offsets", withHeader(R"({"x":{"dtype":"U8","shape":[1]}})", 1)},
      {"overflowing shape",
       withHeader(R"({"x":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,0]}})", 0)},
      {"deeply nested",
       withHeader(R"({"a":)" + std::string(200000, '[') + std::string(200000, ']') + R"(,"b":0})", 0)},
      {"huge dtype value",
       withHeader(R"({"x":{"dtype":[)" + std::string(100000, '1') + R"(],"shape":[1],"data_offsets":[0,1]}})", 1)},
      {"huge name with a bad shape",
       withHeader(R"({")" + std::string(100000, 'n') + R"(":{"dtype":"U8","shape":"1","data_offsets":[0,1]}})", 1)},
  };
  TemporaryFolder folder;
  for (const Case& c : cases) {
    const auto path = folder / "bad.safetensors";
    files::writeFileAtomically(path, c.bytes);
    try {
      SafeTensorsFile::open(path);
      ADD_FAILURE() << c.label << " was accepted";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput) << c.label;
      EXPECT_NE(error.message().find("bad.safetensors"), std::string::npos) << c.label;
      EXPECT_LT(error.message().size(), path.string().size() + 200) << c.label;  // no value quoted whole
    }
  }
  EXPECT_THROW(SafeTensorsFile::open(folder / "absent.safetensors"), std::filesystem::filesystem_error);
}

TEST(SafeTensors, DuplicateNamesAreRefusedOnWrite) {
  EXPECT_THROW(encodeSafeTensors({{"x", at::ones({1})}, {"x", at::ones({1})}}), TessaryError);
  EXPECT_THROW(encodeSafeTensors({{"__metadata__", at::ones({1})}}), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
