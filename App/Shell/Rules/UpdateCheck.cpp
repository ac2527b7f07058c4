#include "App/Shell/Rules/UpdateCheck.h"

#include "App/Shell/Rules/Updates.h"
#include "Core/Log/Log.h"

#ifndef TESSARY_UPDATE_FEED_URL
#define TESSARY_UPDATE_FEED_URL ""
#endif
#ifndef TESSARY_UPDATE_PUBLIC_KEY
#define TESSARY_UPDATE_PUBLIC_KEY ""
#endif
#ifndef TESSARY_BUILD_NUMBER
#define TESSARY_BUILD_NUMBER "1"
#endif
#ifndef TESSARY_SHORT_VERSION
#define TESSARY_SHORT_VERSION "0.1"
#endif

namespace tessary::shell {

const UpdateKeys& buildUpdateKeys() {
  static const UpdateKeys keys{TESSARY_UPDATE_FEED_URL, TESSARY_UPDATE_PUBLIC_KEY, TESSARY_BUILD_NUMBER,
                               TESSARY_SHORT_VERSION};
  return keys;
}

UpdateCheckResult checkForUpdates(const UpdateKeys& keys, const FeedFetcher& fetch) {
  using Kind = UpdateCheckResult::Kind;
  if (!isUpdateFeedConfigured(keys.feedURL, keys.publicKey)) return {Kind::notConfigured, {}, {}, {}};
  const platform::FeedFetch fetched = fetch(keys.feedURL);
  if (!fetched.ok) {
    log::line("[Updater] the feed could not be read: " + fetched.error);
    return {Kind::failed, {}, {}, fetched.error};
  }
  const auto items = platform::parseAppcast(fetched.body);
  if (!items) {
    log::line("[Updater] the feed is not an appcast");
    return {Kind::failed, {}, {}, "the feed is not an appcast"};
  }
  std::vector<FeedItem> versions;
  for (const auto& item : *items) versions.push_back({item.version});
  const auto best = bestUpdate(versions, keys.buildNumber);
  if (!best) return {Kind::upToDate, {}, {}, {}};
  const auto& item = (*items)[*best];
  log::line("[Updater] build " + item.version + " is available");
  return {Kind::available, item.version, item.shortVersionString, {}};
}

}  // namespace tessary::shell
