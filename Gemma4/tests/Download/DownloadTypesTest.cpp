#include <gtest/gtest.h>

#include "Gemma4/Download/Gemma4DownloadTypes.h"

namespace tessary::gemma4 {
namespace {

TEST(Gemma4DownloadTypes, ByteCountsAreDecimal) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {0, "0 bytes"},       {1, "1 byte"},        {999, "999 bytes"},       {1000, "1.0 kB"},
      {1500000, "1.5 MB"},  {999960, "1.0 MB"},   {3600000000, "3.6 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatByteCount(bytes), text) << bytes;
}

TEST(Gemma4DownloadTypes, TimeEstimates) {
  const std::vector<std::pair<std::optional<double>, std::optional<std::string>>> cases{
      {59.9, "~59s remaining"}, {0.5, "~0s remaining"},     {42.9, "~42s remaining"}, {60, "~1 min remaining"},
      {61, "~2 min remaining"}, {3600, "~60 min remaining"}, {0, std::nullopt},        {-3, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [seconds, text] : cases) {
    Gemma4DownloadProgress progress;
    progress.estimatedSecondsRemaining = seconds;
    EXPECT_EQ(progress.formattedETA(), text) << seconds.value_or(-99);
  }
}

TEST(Gemma4DownloadTypes, FractionsSpeedAndLabels) {
  const Gemma4DownloadProgress byFiles{0, 0, 1, 4, "", 0, std::nullopt};
  EXPECT_DOUBLE_EQ(byFiles.bytesFraction(), 0.25);
  EXPECT_EQ(ModelStatus::downloading(byFiles).label(), "Downloading 25%");
  EXPECT_EQ(byFiles.formattedSpeed(), "-");
  EXPECT_EQ(byFiles.formattedProgress(), "0 bytes");

  const Gemma4DownloadProgress over{2000, 1000, 0, 1, "a", 1500, std::nullopt};
  EXPECT_DOUBLE_EQ(over.bytesFraction(), 1.0);
  EXPECT_EQ(over.formattedSpeed(), "1.5 kB/s");
  EXPECT_EQ(over.formattedProgress(), "2.0 kB of 1.0 kB");
  EXPECT_EQ(ModelStatus::downloading({999, 1000, 0, 1, "", 0, std::nullopt}).label(), "Downloading 99%");

  EXPECT_EQ(ModelStatus::failed(Gemma4DownloadError::apiFailed("x")).label(), "Failed");
  EXPECT_EQ(ModelStatus::notDownloaded().label(), "Not downloaded");
  EXPECT_TRUE(ModelStatus::ready().isTerminal());
  EXPECT_FALSE(ModelStatus::loading().isTerminal());
  EXPECT_FALSE(ModelStatus::downloaded().progress().has_value());
}

TEST(Gemma4DownloadTypes, ErrorTexts) {
  EXPECT_EQ(Gemma4DownloadError::noFilesFound("o/m").errorDescription(), "No files found for o/m");
  EXPECT_EQ(Gemma4DownloadError::apiFailed("o/m").errorDescription(), "HuggingFace API unreachable for o/m");
  EXPECT_EQ(Gemma4DownloadError::parseError("o/m").errorDescription(), "Could not parse API response for o/m");
  EXPECT_EQ(Gemma4DownloadError::httpError("config.json", 403).errorDescription(), "HTTP 403 for config.json");
  EXPECT_EQ(Gemma4DownloadError::networkError("o/m", "refused").errorDescription(), "Network error for o/m: refused");
  EXPECT_EQ(Gemma4DownloadError::cancelled("download cancelled").errorDescription(), "Download cancelled");
  EXPECT_EQ(Gemma4DownloadError::cancelled("o/m").errorDescription(), "Download cancelled");
}

}  // namespace
}  // namespace tessary::gemma4
