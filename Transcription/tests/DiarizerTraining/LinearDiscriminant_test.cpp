#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "Transcription/Diarizer/Training/LinearDiscriminant.h"

namespace tessary::diarizer::training {
namespace {

TEST(SymmetricEigen, DecomposesAndSortsDescending) {
  const std::vector<double> a = {4, 1, 0, 1, 3, 1, 0, 1, 2};
  const EigenSystem e = symmetricEigen(a, 3);
  ASSERT_EQ(e.values.size(), 3u);
  EXPECT_GE(e.values[0], e.values[1]);
  EXPECT_GE(e.values[1], e.values[2]);
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < 3; ++i) {
      double av = 0;
      for (std::size_t j = 0; j < 3; ++j) av += a[i * 3 + j] * e.vectors[k][j];
      EXPECT_NEAR(av, e.values[k] * e.vectors[k][i], 1e-9);
    }
  }
}

// Three classes that differ along x only, with far more spread along y than
// the class means differ: the discriminant keeps x and whitens it.
TEST(LinearDiscriminant, FindsTheDirectionThatSeparatesTheClasses) {
  std::vector<std::vector<double>> vectors;
  std::vector<int> labels;
  unsigned state = 7;
  const auto noise = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0 - 0.5;
  };
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 200; ++i) {
      vectors.push_back({c * 1.0 + 0.2 * noise(), 10 * noise(), 0.5 * noise()});
      labels.push_back(c * 5);
    }
  }
  const SpeakerProjection p = linearDiscriminant(vectors, labels, 1, 0.0);
  ASSERT_EQ(p.rows.size(), 1u);
  ASSERT_EQ(p.centre.size(), 3u);
  EXPECT_NEAR(p.centre[0], 1.0, 0.05);
  const auto& row = p.rows[0];
  EXPECT_GT(std::abs(row[0]), 20 * std::abs(row[1]));
  // Within a class the projected spread is one.
  double sum = 0, squares = 0;
  for (int i = 0; i < 200; ++i) {
    double y = 0;
    for (std::size_t k = 0; k < 3; ++k) y += row[k] * vectors[static_cast<std::size_t>(i)][k];
    sum += y;
    squares += y * y;
  }
  EXPECT_NEAR(squares / 200 - (sum / 200) * (sum / 200), 1.0, 0.1);

  EXPECT_EQ(linearDiscriminant(vectors, labels, 10, 0.0).rows.size(), 2u);  // classes − 1
  EXPECT_EQ(linearDiscriminant(vectors, labels, 2, 0.01), linearDiscriminant(vectors, labels, 2, 0.01));
  EXPECT_THROW(linearDiscriminant(vectors, std::vector<int>(vectors.size(), 1), 2, 0.0), std::invalid_argument);
  EXPECT_THROW(linearDiscriminant({{1.0, 2.0}, {1.0}}, {0, 1}, 1, 0.0), std::invalid_argument);
}

}  // namespace
}  // namespace tessary::diarizer::training
