#include <ATen/ops/equal.h>
#include <ATen/ops/randint.h>
#include <ATen/ops/tensor.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Gemma4/Ops/LowBitPacking.h"

namespace tessary::gemma4 {
namespace {

std::uint32_t word(const at::Tensor& packed, std::int64_t i) {
  return static_cast<std::uint32_t>(packed[i].item<std::int32_t>());
}

TEST(LowBitPacking, ThreeBitCodesStraddleWordsLittleEndian) {
  // Eleven 3-bit codes: 33 bits, two words; code 10 has bits 30-31 of word 0 and bit 0 of word 1.
  std::vector<std::int64_t> codes(11, 0);
  codes[10] = 0b111;
  codes[0] = 0b101;
  const at::Tensor packed = packLowBits(at::tensor(codes), 3);
  ASSERT_EQ(packed.size(0), 2);
  EXPECT_EQ(word(packed, 0), 0b101u | (0b11u << 30));
  EXPECT_EQ(word(packed, 1), 0b1u);
  EXPECT_TRUE(at::equal(unpackLowBits(packed, 3, 11).to(at::kLong), at::tensor(codes)));
}

TEST(LowBitPacking, EveryWidthRoundTripsAndMasksHighBits) {
  at::manual_seed(11);
  for (int bits = 1; bits <= 8; ++bits) {
    for (std::int64_t length : {1, 5, 32, 33, 100}) {
      const at::Tensor codes = at::randint(0, 1 << bits, {3, 2, length}, at::kLong);
      const at::Tensor packed = packLowBits(codes, bits);
      ASSERT_EQ(packed.sizes(), (std::vector<std::int64_t>{3, 2, packedWidth(length, bits)}));
      EXPECT_TRUE(at::equal(unpackLowBits(packed, bits, length).to(at::kLong), codes))
          << bits << "/" << length;
      // Bits above the code width are dropped, not spilled into the neighbour.
      const at::Tensor noisy = codes.add(1 << bits);
      EXPECT_TRUE(at::equal(packLowBits(noisy, bits), packed));
    }
  }
}

TEST(LowBitPacking, ZeroBitsGiveAnEmptyLastAxisAndNarrowWordsAreRefused) {
  const at::Tensor codes = at::randint(0, 4, {2, 6}, at::kLong);
  EXPECT_EQ(packLowBits(codes, 0).sizes(), (std::vector<std::int64_t>{2, 0}));
  EXPECT_EQ(unpackLowBits(packLowBits(codes, 2), 0, 6).sizes(), (std::vector<std::int64_t>{2, 0}));
  EXPECT_ANY_THROW(unpackLowBits(packLowBits(codes, 2), 2, 17));
}

}  // namespace
}  // namespace tessary::gemma4
