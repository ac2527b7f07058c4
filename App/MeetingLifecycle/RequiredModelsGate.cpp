#include "App/MeetingLifecycle/RequiredModelsGate.h"

#include <atomic>

namespace tessary::lifecycle {
namespace {
std::atomic<bool> confirmed{false};
}

bool requiredModelsConfirmed() { return confirmed.load(); }
void setRequiredModelsConfirmed(bool value) { confirmed.store(value); }

bool passRequiredModelsGate(const std::function<bool()>& allReady) {
  if (confirmed.load()) return true;
  const bool ready = allReady && allReady();
  confirmed.store(ready);
  return ready;
}

}  // namespace tessary::lifecycle
