#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/randn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/RoPE.h"

namespace tessary::gemma4 {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ProportionalRoPE, FrequencyTables) {
  struct Case {
    std::int64_t dims;
    float partial;
    std::size_t finite;
    std::size_t infinite;
  };
  const Case cases[] = {{256, 0.25f, 32, 96}, {256, 1.0f, 128, 0}, {5, 1.0f, 2, 0}, {8, 0.5f, 2, 2}};
  for (const Case& c : cases) {
    const ProportionalRoPE rope(c.dims, false, 10000.0f, 1.0f, c.partial);
    ASSERT_TRUE(rope.freqs()) << c.dims;
    const auto& freqs = *rope.freqs();
    ASSERT_EQ(freqs.size(), c.finite + c.infinite) << c.dims << " " << c.partial;
    for (std::size_t i = 0; i < c.finite; ++i) {
      // Exponents 2i / dims of the whole head, not of the turning part.
      EXPECT_FLOAT_EQ(freqs[i], std::pow(10000.0f, static_cast<float>(2 * i) / static_cast<float>(c.dims)));
    }
    for (std::size_t i = c.finite; i < freqs.size(); ++i) EXPECT_EQ(freqs[i], kInf);
  }
}

TEST(ProportionalRoPE, NoTurningPairIsTheIdentityAndBadFactorsAreRefused) {
  const at::Tensor x = at::randn({1, 2, 3, 8});
  for (float partial : {0.0f, 0.2f, -1.0f}) {
    const ProportionalRoPE rope(8, false, 10000.0f, 1.0f, partial);
    EXPECT_FALSE(rope.freqs()) << partial;
    EXPECT_TRUE(at::equal(rope(x, 5), x));
  }
  EXPECT_THROW(ProportionalRoPE(8, false, 10000.0f, 1.0f, 1.5f), TessaryError);
  EXPECT_THROW(ProportionalRoPE(8, false, 10000.0f, 1.0f, std::nanf("")), TessaryError);
}

TEST(RoPE, FullProportionalEqualsStandardAndPositionZeroIsIdentity) {
  at::manual_seed(2);
  const at::Tensor x = at::randn({2, 3, 4, 16});
  const auto standard = RoPEFactory::create(16, 500.0f, false, "default", 0.25f, 3.0f);  // factors ignored
  const auto proportional = RoPEFactory::create(16, 500.0f, false, "proportional", 1.0f, 1.0f);
  EXPECT_TRUE(at::allclose(standard(x, 7), proportional(x, 7), 1e-5, 1e-5));
  EXPECT_TRUE(at::allclose(standard(x.slice(2, 0, 1), 0), x.slice(2, 0, 1)));
  // Rotation keeps each pair's length.
  const at::Tensor rotated = standard(x, 1000);
  EXPECT_TRUE(at::allclose(rotated.pow(2).sum(-1), x.pow(2).sum(-1), 1e-4, 1e-4));
}

TEST(RoPE, OffsetShiftsPositionsAndStillPairsStayPut) {
  at::manual_seed(4);
  const at::Tensor x = at::randn({1, 1, 6, 8});
  const ProportionalRoPE rope(8, false, 10000.0f, 1.0f, 0.5f);  // pairs 0,1 turn; 2,3 stay
  const at::Tensor all = rope(x, 0);
  EXPECT_TRUE(at::allclose(rope(x.slice(2, 2, 6), 2), all.slice(2, 2, 6), 1e-5, 1e-5));
  // Non-traditional pairs are (i, i + 4): channels 2, 3, 6, 7 are untouched.
  for (int channel : {2, 3, 6, 7}) EXPECT_TRUE(at::equal(all.select(3, channel), x.select(3, channel)));
  EXPECT_FALSE(at::allclose(all.select(3, 1).slice(2, 1), x.select(3, 1).slice(2, 1)));
}

TEST(RoPE, KnownRotationOfOnePair) {
  // dims 2: one pair (0, 1) with frequency 1; position 1 turns it by one radian.
  const at::Tensor x = at::randn({1, 1, 2, 2}).zero_().add(1.0f);
  const at::Tensor rotated = StandardRoPE(2, false, 10000.0f, 1.0f)(x, 0);
  EXPECT_NEAR(rotated[0][0][1][0].item<float>(), std::cos(1.0f) - std::sin(1.0f), 1e-6);
  EXPECT_NEAR(rotated[0][0][1][1].item<float>(), std::cos(1.0f) + std::sin(1.0f), 1e-6);
}

// A permuted or half-precision input is copied once and turned in that
// copy; the caller's tensor stays as it was.
TEST(RoPE, InputsAreNeverWrittenWhateverTheirLayout) {
  at::manual_seed(3);
  const StandardRoPE rope(16, false, 10000.0f, 1.0f);
  const at::Tensor heads = at::randn({1, 3, 4, 16});
  const at::Tensor permuted = heads.permute({0, 2, 1, 3});  // [1, 4, 3, 16], not contiguous
  const at::Tensor before = permuted.clone();
  const at::Tensor expected = rope(permuted.contiguous(), 5);
  EXPECT_TRUE(at::equal(rope(permuted, 5), expected));
  EXPECT_TRUE(at::equal(permuted, before));
  const at::Tensor half = permuted.to(at::kHalf);
  const at::Tensor halfBefore = half.clone();
  rope(half, 5);
  EXPECT_TRUE(at::equal(half, halfBefore));
  const at::Tensor contiguous = permuted.contiguous();
  rope(contiguous, 5);
  EXPECT_TRUE(at::equal(contiguous, before));
}

}  // namespace
}  // namespace tessary::gemma4
