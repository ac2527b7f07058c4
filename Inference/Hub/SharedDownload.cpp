#include "Inference/Hub/SharedDownload.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Task.h"

namespace tessary::inference {

namespace {

struct Listener {
  std::uint64_t id;
  std::uint64_t joinedAfter;  // fractions numbered up to this were reported before it joined
  DownloadProgress callback;
};

// One download from start to end. Its listeners and its queued fractions
// belong to it alone, so nothing of it can reach a later download's requesters.
struct Flight {
  bool operationEnded = false;
  std::optional<std::filesystem::path> folder;
  std::exception_ptr error;

  std::vector<Listener> listeners;
  std::deque<std::pair<std::uint64_t, double>> pending;  // (number, fraction), in report order
  std::uint64_t reported = 0;
  bool delivering = false;
  std::optional<std::uint64_t> calling;  // the listener being called right now

  bool settled() const { return operationEnded && pending.empty() && !delivering; }
};

struct DownloadState {
  std::mutex mutex;
  std::condition_variable_any changed;
  std::shared_ptr<Flight> inFlight;
  std::uint64_t nextListenerID = 0;
  std::size_t waiting = 0;
};

using StatePtr = std::shared_ptr<DownloadState>;

// Delivers the flight's fractions one at a time, in the order they were
// reported; a single delivery runs per flight, so listeners see them in order.
void deliver(const StatePtr& state, const std::shared_ptr<Flight>& flight) {
  std::unique_lock lock(state->mutex);
  while (!flight->pending.empty()) {
    const auto [number, fraction] = flight->pending.front();
    flight->pending.pop_front();
    std::vector<std::uint64_t> recipients;
    for (const Listener& listener : flight->listeners) {
      if (listener.joinedAfter < number) recipients.push_back(listener.id);
    }
    for (std::uint64_t id : recipients) {
      // A requester may have left while an earlier listener was being called.
      auto it = std::find_if(flight->listeners.begin(), flight->listeners.end(),
                             [&](const Listener& l) { return l.id == id; });
      if (it == flight->listeners.end()) continue;
      DownloadProgress callback = it->callback;
      flight->calling = id;
      lock.unlock();
      try {
        callback(fraction);
      } catch (...) {
        // A listener's failure is its own; the download and the other listeners go on.
      }
      lock.lock();
      flight->calling.reset();
      state->changed.notify_all();
    }
  }
  flight->delivering = false;
  state->changed.notify_all();
}

void report(const StatePtr& state, const std::shared_ptr<Flight>& flight, double fraction) {
  std::lock_guard lock(state->mutex);
  if (flight->operationEnded) return;
  flight->pending.emplace_back(++flight->reported, fraction);
  if (flight->delivering) return;
  flight->delivering = true;
  spawnDetached([state, flight] { deliver(state, flight); });
}

}  // namespace

struct SharedDownload::State : DownloadState {};

SharedDownload::SharedDownload() : state_(std::make_shared<State>()) {}

SharedDownload::~SharedDownload() = default;

SharedDownload& SharedDownload::shared() {
  // Never destroyed: a download may still be finishing while the process exits.
  static SharedDownload* const instance = new SharedDownload();
  return *instance;
}

std::filesystem::path SharedDownload::run(DownloadProgress progress, DownloadOperation operation) {
  const StatePtr state = state_;
  std::unique_lock lock(state->mutex);
  std::shared_ptr<Flight> flight = state->inFlight;
  const bool starts = !flight;
  if (starts) {
    flight = std::make_shared<Flight>();
    state->inFlight = flight;
  }
  const std::uint64_t listenerID = ++state->nextListenerID;
  if (progress) flight->listeners.push_back({listenerID, flight->reported, std::move(progress)});

  if (starts) {
    // The download runs in a task of its own: no requester's cancellation stops it.
    spawnDetached([state, flight, operation = std::move(operation)] {
      const DownloadProgress reporter = [state, flight](double fraction) { report(state, flight, fraction); };
      std::optional<std::filesystem::path> folder;
      std::exception_ptr error;
      try {
        folder = operation(reporter);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(state->mutex);
      flight->operationEnded = true;
      flight->folder = std::move(folder);
      flight->error = error;
      // The next request starts a fresh download.
      if (state->inFlight == flight) state->inFlight.reset();
      state->changed.notify_all();
    });
  }

  ++state->waiting;
  // Leaving drops this requester's listener, and waits out a call to it that
  // is under way, so its callback is never called once `run` has returned.
  auto leave = [&] {
    --state->waiting;
    std::erase_if(flight->listeners, [&](const Listener& l) { return l.id == listenerID; });
    state->changed.wait(lock, [&] { return flight->calling != listenerID; });
  };
  try {
    waitCancellable(state->changed, lock, [&] { return flight->settled(); });
  } catch (...) {
    leave();
    throw;
  }
  leave();
  if (flight->error) std::rethrow_exception(flight->error);
  return *flight->folder;
}

bool SharedDownload::isDownloading() const {
  std::lock_guard lock(state_->mutex);
  return state_->inFlight != nullptr;
}

std::size_t SharedDownload::waitingRequests() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiting;
}

}  // namespace tessary::inference
