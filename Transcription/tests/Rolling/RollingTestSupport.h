// Scripted collaborators for driving rolling dictation step by step.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Core/Runtime/Cancellation.h"
#include "Transcription/Rolling/RollingEvent.h"
#include "Transcription/Rolling/RollingLiveRecognizer.h"
#include "Transcription/Rolling/RollingPauseDetector.h"
#include "Transcription/Rolling/RollingWord.h"

namespace tessary {

inline void PrintTo(const RollingWord& w, std::ostream* os) {
  *os << "\xC2\xAB" << w.text << "\xC2\xBB " << w.start << "-" << w.end << (w.offline ? " offline" : " live");
}

inline void PrintTo(const RollingEvent& event, std::ostream* os) {
  if (auto e = event.as<RollingEvent::Live>()) {
    *os << "live(" << e->words.size() << " words)";
  } else if (auto e = event.as<RollingEvent::Locked>()) {
    *os << "locked(" << e->index << ", \"" << e->raw << "\", " << e->start << ", " << e->end << ")";
  } else if (auto e = event.as<RollingEvent::Cleaned>()) {
    *os << "cleaned(" << e->index << ", \"" << e->text << "\")";
  } else if (auto e = event.as<RollingEvent::Tail>()) {
    *os << "tail(\"" << e->raw << "\", " << e->start << ")";
  } else if (auto e = event.as<RollingEvent::TailCleaned>()) {
    *os << "tailCleaned(\"" << e->text << "\")";
  }
}

namespace rolling_test {

// Bounds every real wait of a test, so a fault fails the test instead of
// hanging it. Generous: on a loaded two-core machine one PocketSphinx re-hear
// can take well over ten seconds, and a passing test never waits this long.
inline constexpr std::chrono::seconds kPatience{60};

inline RollingWord live(std::string text, double start, double end) {
  return {std::move(text), start, end, false};
}
inline RollingWord heard(std::string text, double start, double end) {
  return {std::move(text), start, end, true};
}

// Evenly spaced words: "a b c." from `start`, each `each` seconds long.
inline std::vector<RollingWord> words(const std::vector<std::string>& texts, double start, double each,
                                      bool offline) {
  std::vector<RollingWord> out;
  for (const auto& text : texts) {
    out.push_back({text, start, start + each, offline});
    start += each;
  }
  return out;
}

inline std::vector<float> silence(double seconds) {
  return std::vector<float>(static_cast<std::size_t>(seconds * 16000 + 0.5), 0.0f);
}

// Returns the word list it is told to; records what it was fed.
class ScriptedLive final : public RollingLiveRecognizer {
 public:
  std::vector<RollingWord> append(std::span<const float> samples) override {
    std::lock_guard lock(mutex_);
    fed_ += samples.size();
    if (failAppend_) throw std::runtime_error("live recogniser failed");
    return current_;
  }
  std::vector<RollingWord> finish() override {
    std::lock_guard lock(mutex_);
    ++finishCalls_;
    if (failFinish_) throw std::runtime_error("finish failed");
    return finalWords_ ? *finalWords_ : current_;
  }

  void say(std::vector<RollingWord> words) {
    std::lock_guard lock(mutex_);
    current_ = std::move(words);
  }
  void finishWith(std::vector<RollingWord> words) {
    std::lock_guard lock(mutex_);
    finalWords_ = std::move(words);
  }
  void failAppend() { failAppend_ = true; }
  void failFinish() { failFinish_ = true; }
  int finishCalls() const {
    std::lock_guard lock(mutex_);
    return finishCalls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RollingWord> current_;
  std::optional<std::vector<RollingWord>> finalWords_;
  std::size_t fed_ = 0;
  int finishCalls_ = 0;
  bool failAppend_ = false;
  bool failFinish_ = false;
};

// Reports the pauses it is told to on its next call only.
class ScriptedPauses final : public RollingPauseDetector {
 public:
  std::vector<double> pauses(std::span<const float>) override {
    std::lock_guard lock(mutex_);
    if (fail_) throw std::runtime_error("pause detector failed");
    return std::exchange(next_, {});
  }
  void reportNext(std::vector<double> times) {
    std::lock_guard lock(mutex_);
    next_ = std::move(times);
  }
  void fail() { fail_ = true; }

 private:
  std::mutex mutex_;
  std::vector<double> next_;
  bool fail_ = false;
};

// A background operation the test answers by hand: each call blocks until the
// test replies to it (or fails it), so the test decides when it completes.
template <class Request, class Reply>
class Gate {
 public:
  Reply call(Request request) {
    std::unique_lock lock(mutex_);
    const std::size_t number = requests_.size();
    requests_.push_back(request);
    changed_.notify_all();
    std::function<Reply()> produce;
    if (autoAnswer_) {
      produce = [answer = autoAnswer_, request] { return answer(request); };
    } else {
      if (!changed_.wait_for(lock, kPatience, [&] { return replies_.count(number) > 0; })) {
        throw std::runtime_error("the test never answered the call");
      }
      produce = replies_.at(number);
    }
    lock.unlock();
    return produce();
  }

  // Blocks until call number `n` (from 0) has arrived; returns its request.
  Request waitForRequest(std::size_t n) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kPatience, [&] { return requests_.size() > n; })) {
      ADD_FAILURE() << "call " << n << " never came";
      return Request{};
    }
    return requests_[n];
  }
  void reply(std::size_t n, Reply value) {
    settle(n, [value] { return value; });
  }
  void fail(std::size_t n) {
    settle(n, []() -> Reply { throw std::runtime_error("failed"); });
  }
  // Later calls, and calls still waiting, are answered at once by `answer`.
  void answerAll(std::function<Reply(const Request&)> answer) {
    std::lock_guard lock(mutex_);
    autoAnswer_ = answer;
    for (std::size_t n = 0; n < requests_.size(); ++n) {
      if (!replies_.count(n)) replies_[n] = [answer, request = requests_[n]] { return answer(request); };
    }
    changed_.notify_all();
  }
  std::size_t callCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void settle(std::size_t n, std::function<Reply()> make) {
    std::lock_guard lock(mutex_);
    replies_[n] = std::move(make);
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
  std::map<std::size_t, std::function<Reply()>> replies_;
  std::function<Reply(const Request&)> autoAnswer_;
};

struct RehearRequest {
  std::size_t sampleCount = 0;
  double start = 0;
};

// Every event and log line, in order, with waits for the ones still to come.
class Recorder {
 public:
  void event(const RollingEvent& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    changed_.notify_all();
  }
  void log(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }

  // Waits until `count` events of kind `Case` have been reported.
  template <class Case>
  bool waitFor(std::size_t count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return countLocked<Case>() >= count; });
  }
  bool waitForLine(const std::string& line) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience,
                             [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
  }

  // Waits until `count` lines begin with `prefix`.
  bool waitForLineCount(const std::string& prefix, std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] {
      return static_cast<std::size_t>(
                 std::count_if(lines_.begin(), lines_.end(),
                               [&](const std::string& line) { return line.starts_with(prefix); })) >= count;
    });
  }

  template <class Case>
  std::vector<Case> all() const {
    std::lock_guard lock(mutex_);
    std::vector<Case> out;
    for (const auto& e : events_) {
      if (auto c = e.as<Case>()) out.push_back(*c);
    }
    return out;
  }
  template <class Case>
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return countLocked<Case>();
  }
  std::vector<RollingEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  template <class Case>
  std::size_t countLocked() const {
    std::size_t n = 0;
    for (const auto& e : events_) n += e.is<Case>() ? 1 : 0;
    return n;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RollingEvent> events_;
  std::vector<std::string> lines_;
};

}  // namespace rolling_test
}  // namespace tessary
