// "Check for Updates…": reads the feed the build was configured with and
// says whether a newer build is offered. Nothing is downloaded beyond the
// feed and nothing is installed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Updates/UpdateFeed.h"

namespace tessary::shell {

// The keys the build was configured with (empty by default: no feed).
struct UpdateKeys {
  std::string feedURL;    // "SUFeedURL"
  std::string publicKey;  // "SUPublicEDKey"
  std::string buildNumber;  // "CFBundleVersion"
  std::string shortVersion;  // "CFBundleShortVersionString"
};
const UpdateKeys& buildUpdateKeys();

struct UpdateCheckResult {
  enum class Kind { notConfigured, upToDate, available, failed };
  Kind kind = Kind::notConfigured;
  std::string version;       // the offered build, when available
  std::string shortVersion;  // its display version, may be empty
  std::string reason;        // when failed
};

using FeedFetcher = std::function<platform::FeedFetch(const std::string& url)>;

UpdateCheckResult checkForUpdates(const UpdateKeys& keys, const FeedFetcher& fetch);

}  // namespace tessary::shell
