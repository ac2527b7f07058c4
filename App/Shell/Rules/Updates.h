// Updates: whether a feed is configured, which feed item is the update, and
// the gate that holds an install's relaunch while work that must not be cut
// short is busy, resuming it after two quiet checks five seconds apart.
// Nothing here downloads or installs; the install is an action handed in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::shell {

// "SUFeedURL" parses as a URL whose scheme is exactly "https" and which has a
// host, and "SUPublicEDKey" is not empty.
bool isUpdateFeedConfigured(std::string_view feedURL, std::string_view publicKey);

// A build number: an optional sign and decimal digits; anything else, or
// overflow, reads as none.
std::optional<std::int64_t> parseBuildNumber(std::string_view text);

struct FeedItem {
  std::string versionString;
};

// The item with the greatest integer version above the current build (the
// first among equals); none when no item qualifies. A current build that is
// not an integer counts as 0.
std::optional<std::size_t> bestUpdate(const std::vector<FeedItem>& items, std::string_view currentBuild);

class UpdateInstallGate {
 public:
  using Scheduler = std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;

  UpdateInstallGate(std::function<bool()> isBusy, std::function<std::vector<std::string>()> describeBusy,
                    Scheduler scheduler, std::optional<std::chrono::milliseconds> pollInterval,
                    std::function<void(const std::string&)> log);
  ~UpdateInstallGate();

  // True when the install is held (it runs later, once the work is quiet).
  bool holdIfBusy(std::function<void()> install);
  bool holding() const { return static_cast<bool>(pendingInstall_); }

 private:
  void startPolling();
  void check();

  std::function<bool()> isBusy_;
  std::function<std::vector<std::string>()> describeBusy_;
  Scheduler scheduler_;
  std::optional<std::chrono::milliseconds> pollInterval_;
  std::function<void(const std::string&)> log_;
  int requiredQuietChecks_ = 2;
  std::function<void()> pendingInstall_;
  int quietChecks_ = 0;
  std::function<void()> cancelPoll_;  // set while polling
};

}  // namespace tessary::shell
