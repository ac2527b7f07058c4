#include "Transcription/Diarizer/ClusteringThreshold.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

namespace tessary {
namespace {

TEST(ClusteringThreshold, AcceptsOnlyAWholeFiniteNumber) {
  const struct {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"0.45", 0.45},          {"5", 5.0},
      {"-0.2", -0.2},          {"+0.7", 0.7},
      {"1e-1", 0.1},           {".5", 0.5},
      {"", std::nullopt},      {" 0.45", std::nullopt},
      {"0.45 ", std::nullopt}, {"0.45x", std::nullopt},
      {"high", std::nullopt},  {"nan", std::nullopt},
      {"inf", std::nullopt},   {"-inf", std::nullopt},
      {"1e999", std::nullopt}, {"+-1", std::nullopt},
      {"0,45", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseClusteringThreshold(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ClusteringThreshold, EnvironmentFallsBackToTheDefault) {
  ::unsetenv(kClusteringThresholdVariable);
  EXPECT_EQ(clusteringThresholdFromEnvironment(), 0.6);
  ::setenv(kClusteringThresholdVariable, "0.45", 1);
  EXPECT_EQ(clusteringThresholdFromEnvironment(), 0.45);
  ::setenv(kClusteringThresholdVariable, "NaN", 1);
  EXPECT_EQ(clusteringThresholdFromEnvironment(), 0.6);
  ::unsetenv(kClusteringThresholdVariable);
}

}  // namespace
}  // namespace tessary
