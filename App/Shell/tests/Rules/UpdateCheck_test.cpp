#include "App/Shell/Rules/UpdateCheck.h"

#include <gtest/gtest.h>

namespace tessary::shell {
namespace {

using Kind = UpdateCheckResult::Kind;

constexpr char kFeed[] = R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><sparkle:version>12</sparkle:version></item>
<item><sparkle:version>15</sparkle:version><sparkle:shortVersionString>1.5</sparkle:shortVersionString></item>
<item><sparkle:version>1.2</sparkle:version></item></channel></rss>)";

TEST(UpdateCheckTest, NoFeedByDefaultAndNothingFetched) {
  EXPECT_TRUE(buildUpdateKeys().feedURL.empty());
  bool fetched = false;
  const auto result = checkForUpdates(buildUpdateKeys(), [&](const std::string&) {
    fetched = true;
    return platform::FeedFetch{};
  });
  EXPECT_EQ(result.kind, Kind::notConfigured);
  EXPECT_FALSE(fetched);
}

TEST(UpdateCheckTest, OffersTheGreatestNewerBuild) {
  const UpdateKeys keys{"https://updates.example.org/appcast.xml", "key", "14", "1.4"};
  auto serve = [](std::string body) {
    return [body](const std::string&) { return platform::FeedFetch{true, 200, body, {}}; };
  };
  const auto available = checkForUpdates(keys, serve(kFeed));
  EXPECT_EQ(available.kind, Kind::available);
  EXPECT_EQ(available.version, "15");
  EXPECT_EQ(available.shortVersion, "1.5");
  EXPECT_EQ(checkForUpdates({keys.feedURL, "key", "15", ""}, serve(kFeed)).kind, Kind::upToDate);
  EXPECT_EQ(checkForUpdates(keys, serve("<oops")).kind, Kind::failed);
  const auto failed = checkForUpdates(keys, [](const std::string&) { return platform::FeedFetch{false, 0, {}, "refused"}; });
  EXPECT_EQ(failed.kind, Kind::failed);
  EXPECT_EQ(failed.reason, "refused");
}

}  // namespace
}  // namespace tessary::shell
