#include "App/Shell/Rules/TerminationCoordinator.h"

#include <algorithm>
#include <mutex>

namespace tessary::shell {

namespace {

// Carries one outcome from whichever source offers it first.
struct SettlementBox {
  std::mutex mutex;
  bool recorded = false;
  std::function<void(Settlement)> waiter;
  std::stop_source stop;
  std::function<void()> cancelTimer;

  void offer(Settlement outcome) {
    std::function<void(Settlement)> resume;
    std::function<void()> cancel;
    {
      std::lock_guard lock(mutex);
      if (recorded) return;
      recorded = true;
      resume = std::move(waiter);
      cancel = std::move(cancelTimer);
    }
    stop.request_stop();
    if (cancel) cancel();
    if (resume) resume(std::move(outcome));
  }
};

}  // namespace

struct Pass {
  std::vector<std::pair<std::string, TerminationWork>> active;  // description, work
  std::size_t next = 0;
  std::vector<std::string> cutShort;
  std::function<void(std::vector<std::string>)> done;
};

TerminationCoordinator::TerminationCoordinator(Scheduler scheduler, std::chrono::milliseconds deadline)
    : scheduler_(std::move(scheduler)), deadline_(deadline) {}

void TerminationCoordinator::registerWork(const std::string& key, TerminationWork work) {
  for (auto& [existing, entry] : registered_) {
    if (existing == key) {
      entry = std::move(work);
      return;
    }
  }
  registered_.emplace_back(key, std::move(work));
}

TerminationCoordinator::Reply TerminationCoordinator::shouldTerminate(std::function<void(bool)> decide) {
  if (settling_) return Reply::later;
  const bool anyActive = std::any_of(registered_.begin(), registered_.end(),
                                     [](const auto& entry) { return entry.second.isActive(); });
  if (!anyActive) return Reply::now;
  settleAll([decide = std::move(decide)](std::vector<std::string> cutShort) {
    if (decide) decide(cutShort.empty());
  });
  return Reply::later;
}

void TerminationCoordinator::settleAll(std::function<void(std::vector<std::string>)> done) {
  if (settling_) {
    done(unfinished_);
    return;
  }
  settling_ = true;
  setUnfinished({});
  auto pass = std::make_shared<Pass>();
  pass->done = std::move(done);
  for (const auto& [key, work] : registered_) {
    if (work.isActive()) pass->active.emplace_back(work.describe(), work);
  }
  settleNext(pass);
}

void TerminationCoordinator::settleNext(std::shared_ptr<Pass> pass) {
  if (pass->next >= pass->active.size()) {
    setUnfinished(pass->cutShort);
    settling_ = false;
    pass->done(unfinished_);
    return;
  }
  const auto& [description, work] = pass->active[pass->next];
  settle(work, deadline_, [this, pass, description = description](Settlement outcome) {
    if (outcome.kind == Settlement::Kind::failed) pass->cutShort.push_back(unfinishedText(description, outcome));
    ++pass->next;
    settleNext(pass);
  });
}

void TerminationCoordinator::settle(const TerminationWork& work, std::chrono::milliseconds within,
                                    std::function<void(Settlement)> done) {
  auto box = std::make_shared<SettlementBox>();
  box->waiter = std::move(done);
  auto cancel = scheduler_(within, [box] { box->offer(Settlement::failed(kTimedOut)); });
  {
    std::lock_guard lock(box->mutex);
    if (!box->recorded) box->cancelTimer = std::move(cancel);
  }
  work.settle(box->stop.get_token(), [box](Settlement outcome) { box->offer(std::move(outcome)); });
}

bool TerminationCoordinator::hasActiveWork() const {
  return settling_ ||
         std::any_of(registered_.begin(), registered_.end(), [](const auto& entry) { return entry.second.isActive(); });
}

std::vector<std::string> TerminationCoordinator::activeDescriptions() const {
  std::vector<std::string> texts;
  for (const auto& [key, work] : registered_) {
    if (work.isActive()) texts.push_back(work.describe());
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

void TerminationCoordinator::clearUnfinished() { setUnfinished({}); }

void TerminationCoordinator::setUnfinished(std::vector<std::string> texts) {
  if (texts == unfinished_) return;
  unfinished_ = std::move(texts);
  if (onUnfinishedChanged) onUnfinishedChanged();
}

std::string unfinishedText(const std::string& description, const Settlement& outcome) {
  return description + ": " + outcome.reason;
}

std::string quitGuardMessage(const std::vector<std::string>& unfinished) {
  std::string message = "These are still finishing:\n\n";
  for (std::size_t i = 0; i < unfinished.size(); ++i) {
    if (i > 0) message += "\n";
    message += "\u2022 " + unfinished[i];
  }
  return message + "\n\nTry quitting again once they’re done.";
}

}  // namespace tessary::shell
