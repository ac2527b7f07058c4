#include "App/DocumentOperations/VaultWriters.h"

#include <algorithm>

#include "App/MeetingLifecycle/AudioOwner.h"
#include "Core/Domain/UUIDText.h"

namespace tessary::docops {

VaultWriters& VaultWriters::shared() {
  static VaultWriters writers;
  return writers;
}

std::optional<VaultWriters::Ticket> VaultWriters::begin(const std::string& what) {
  std::lock_guard lock(mutex_);
  auto held = lifecycle::AudioOwner::shared().held();
  if (held && lifecycle::isDataOperation(held->holder)) return std::nullopt;
  Ticket ticket{newUUIDText(), what, erasure_};
  inFlight_[ticket.id] = what;
  return ticket;
}

void VaultWriters::end(const Ticket& ticket) {
  std::lock_guard lock(mutex_);
  inFlight_.erase(ticket.id);
}

std::int64_t VaultWriters::erasure() const {
  std::lock_guard lock(mutex_);
  return erasure_;
}

std::vector<std::string> VaultWriters::inFlightDescriptions() const {
  std::vector<std::string> whats;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, what] : inFlight_) whats.push_back(what);
  }
  std::sort(whats.begin(), whats.end());
  return whats;
}

std::optional<std::string> VaultWriters::busyMessage() const {
  auto whats = inFlightDescriptions();
  if (whats.empty()) return std::nullopt;
  return "Tessary is still " + whats.front() + ". Wait for it to finish, then try again.";
}

std::optional<std::string> VaultWriters::claimLibrary(
    const std::function<std::optional<std::string>()>& acquire) {
  std::lock_guard lock(mutex_);
  if (!inFlight_.empty()) {
    auto first = std::min_element(inFlight_.begin(), inFlight_.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; });
    return "Tessary is still " + first->second + ". Wait for it to finish, then try again.";
  }
  return acquire();
}

void VaultWriters::beginErasure() {
  std::lock_guard lock(mutex_);
  ++erasure_;
}

void VaultWriters::onErased(const std::string& key, std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  erasedHandlers_[key] = std::move(handler);
}

void VaultWriters::runErasedHandlers() {
  std::map<std::string, std::function<void()>> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = erasedHandlers_;
  }
  for (auto& [key, handler] : handlers) {
    if (handler) handler();
  }
}

WriterTicket::WriterTicket(const std::string& what, VaultWriters& writers)
    : writers_(writers), ticket_(writers.begin(what)) {}

WriterTicket::~WriterTicket() {
  if (ticket_) writers_.end(*ticket_);
}

}  // namespace tessary::docops
