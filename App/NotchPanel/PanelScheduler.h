// How the panel's main-thread objects defer work: to the next turn of the
// main loop, or after a delay. Dropping a handle cancels its delayed call.
// The application uses Qt's event loop; tests drive a manual one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tessary {

class PanelScheduler {
 public:
  using Handle = std::shared_ptr<void>;

  virtual ~PanelScheduler() = default;
  virtual void post(std::function<void()> work) = 0;
  [[nodiscard]] virtual Handle schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

}  // namespace tessary
