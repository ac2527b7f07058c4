// The one place that decides whether the application may quit now. Work that
// must not be lost (a meeting, a dictation, a whole-library operation, the
// window's captures) registers as a participant. A quit while one is active
// settles the active ones one after another, each within a deadline, and
// quits only when all of them settled; what was cut short is published for
// the quit guard and the quit is cancelled.
//
// Main thread only. Asynchrony is by completion callbacks; timers come from
// an injected scheduler so tests drive the deadline without sleeping.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tessary::shell {

struct Settlement {
  enum class Kind { failed, durable, safelyCancelled };
  Kind kind = Kind::durable;
  std::string reason;  // for failed

  static Settlement failed(std::string reason) { return {Kind::failed, std::move(reason)}; }
  static Settlement durable() { return {Kind::durable, {}}; }
  static Settlement safelyCancelled() { return {Kind::safelyCancelled, {}}; }
  friend bool operator==(const Settlement&, const Settlement&) = default;
};

struct TerminationWork {
  // What is being finished, lower case, no full stop ("saving your dictation").
  std::function<std::string()> describe;
  // Finishes or stops the work; calls `done` once. The stop token is
  // requested when the deadline passes first.
  std::function<void(std::stop_token, std::function<void(Settlement)> done)> settle;
  std::function<bool()> isActive;
};

class TerminationCoordinator {
 public:
  // Runs `fn` after the duration on the main thread; returns a cancel action.
  using Scheduler = std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()> fn)>;

  static constexpr std::chrono::milliseconds kDefaultDeadline{20000};
  static constexpr char kTimedOut[] = "it didn’t finish in time";

  explicit TerminationCoordinator(Scheduler scheduler, std::chrono::milliseconds deadline = kDefaultDeadline);

  // A second registration under a key replaces the first in its place;
  // participants are asked in the order they first registered.
  void registerWork(const std::string& key, TerminationWork work);

  enum class Reply { now, later };
  // Answers now when nothing is active; otherwise starts a settle pass and
  // calls `decide` with whether the application may terminate, and answers
  // later. During a pass it answers later without starting another.
  Reply shouldTerminate(std::function<void(bool mayTerminate)> decide);

  // Settles every active participant in turn; `done` gets the texts of the
  // ones cut short. During a pass it answers the current list at once.
  void settleAll(std::function<void(std::vector<std::string>)> done);

  // One participant against a deadline: the first outcome wins.
  void settle(const TerminationWork& work, std::chrono::milliseconds within, std::function<void(Settlement)> done);

  bool hasActiveWork() const;
  std::vector<std::string> activeDescriptions() const;  // ascending
  bool settling() const { return settling_; }

  const std::vector<std::string>& unfinished() const { return unfinished_; }
  void clearUnfinished();
  std::function<void()> onUnfinishedChanged;

 private:
  void setUnfinished(std::vector<std::string> texts);
  void settleNext(std::shared_ptr<struct Pass> pass);

  Scheduler scheduler_;
  std::chrono::milliseconds deadline_;
  std::vector<std::pair<std::string, TerminationWork>> registered_;
  bool settling_ = false;
  std::vector<std::string> unfinished_;
};

// A participant's outcome for the quit guard: "<description>: <reason>".
std::string unfinishedText(const std::string& description, const Settlement& outcome);

// The quit guard's message for the unfinished texts.
std::string quitGuardMessage(const std::vector<std::string>& unfinished);
inline constexpr char kQuitGuardTitle[] = "Tessary couldn’t quit yet";

}  // namespace tessary::shell
