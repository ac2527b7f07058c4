#include "App/Shell/Rules/Updates.h"

#include <charconv>

namespace tessary::shell {

bool isUpdateFeedConfigured(std::string_view feedURL, std::string_view publicKey) {
  if (publicKey.empty()) return false;
  constexpr std::string_view scheme = "https://";
  if (feedURL.substr(0, scheme.size()) != scheme) return false;
  const std::string_view rest = feedURL.substr(scheme.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return false;
  const std::string_view host = authority.front() == '[' ? authority.substr(0, authority.find(']') + 1)
                                                         : authority.substr(0, authority.find(':'));
  if (host.empty() || host == "[]") return false;
  for (char c : feedURL) {
    if (static_cast<unsigned char>(c) <= 0x20) return false;  // not a URL
  }
  return true;
}

std::optional<std::int64_t> parseBuildNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::size_t> bestUpdate(const std::vector<FeedItem>& items, std::string_view currentBuild) {
  const std::int64_t current = parseBuildNumber(currentBuild).value_or(0);
  std::optional<std::size_t> best;
  std::int64_t bestVersion = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto version = parseBuildNumber(items[i].versionString);
    if (!version || *version <= current) continue;
    if (!best || *version > bestVersion) {
      best = i;
      bestVersion = *version;
    }
  }
  return best;
}

UpdateInstallGate::UpdateInstallGate(std::function<bool()> isBusy,
                                     std::function<std::vector<std::string>()> describeBusy, Scheduler scheduler,
                                     std::optional<std::chrono::milliseconds> pollInterval,
                                     std::function<void(const std::string&)> log)
    : isBusy_(std::move(isBusy)),
      describeBusy_(std::move(describeBusy)),
      scheduler_(std::move(scheduler)),
      pollInterval_(pollInterval),
      log_(std::move(log)) {}

UpdateInstallGate::~UpdateInstallGate() {
  if (cancelPoll_) cancelPoll_();
}

bool UpdateInstallGate::holdIfBusy(std::function<void()> install) {
  if (!isBusy_()) return false;
  pendingInstall_ = std::move(install);
  quietChecks_ = 0;
  std::string busy;
  for (const std::string& text : describeBusy_()) busy += (busy.empty() ? "" : ", ") + text;
  log_("[Updater] install held until this finishes: " + busy);
  startPolling();
  return true;
}

void UpdateInstallGate::startPolling() {
  if (cancelPoll_ || !pollInterval_) return;
  cancelPoll_ = scheduler_(*pollInterval_, [this] { check(); });
}

void UpdateInstallGate::check() {
  cancelPoll_ = nullptr;
  if (!pendingInstall_) return;
  if (isBusy_()) {
    quietChecks_ = 0;
  } else if (++quietChecks_ >= requiredQuietChecks_) {
    std::function<void()> install = std::move(pendingInstall_);
    pendingInstall_ = nullptr;
    quietChecks_ = 0;
    log_("[Updater] work finished; resuming the held install");
    install();
    return;
  }
  startPolling();
}

}  // namespace tessary::shell
