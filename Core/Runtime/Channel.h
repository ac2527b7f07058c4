// An unbounded asynchronous sequence between one producer and one consumer.
// The producer sends values and finishes with an end or an error; the consumer
// reads until the end or gives up with `cancel()`. Either way the termination
// callback runs once, so a producer can stop its source.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Core/Runtime/Cancellation.h"

namespace tessary {

enum class ChannelTermination { finished, cancelled };

template <class T>
class Channel {
 public:
  static std::shared_ptr<Channel> make() { return std::shared_ptr<Channel>(new Channel()); }

  // Producer side. `send` returns false, and drops the value, once the channel
  // has terminated.
  bool send(T value) {
    {
      std::lock_guard lock(mutex_);
      if (finished_ || cancelled_) return false;
      buffer_.push_back(std::move(value));
    }
    changed_.notify_all();
    return true;
  }

  void finish() { terminate(ChannelTermination::finished, nullptr); }
  void finish(std::exception_ptr error) { terminate(ChannelTermination::finished, std::move(error)); }

  // Runs once when the channel ends, with how it ended; at once if it already
  // has. Runs outside the channel's lock.
  void onTermination(std::function<void(ChannelTermination)> callback) {
    std::unique_lock lock(mutex_);
    if (termination_) {
      auto how = *termination_;
      lock.unlock();
      callback(how);
      return;
    }
    onTermination_ = std::move(callback);
  }

  // Consumer side. Blocks for the next value; returns nothing at the end,
  // throws the producer's error once (then reports the end), and throws
  // `TessaryError::cancelled()` when the reading task is cancelled, which also
  // cancels the channel.
  std::optional<T> next() {
    std::unique_lock lock(mutex_);
    try {
      waitCancellable(changed_, lock, [&] { return !buffer_.empty() || finished_ || cancelled_; });
    } catch (const TessaryError&) {
      lock.unlock();
      cancel();
      throw;
    }
    if (!buffer_.empty()) {
      T value = std::move(buffer_.front());
      buffer_.pop_front();
      return value;
    }
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::nullopt;
  }

  // Calls `body` with each value until the end.
  template <class F>
  void forEach(F&& body) {
    while (auto value = next()) body(std::move(*value));
  }

  // The consumer gives up: buffered values are dropped and further sends fail.
  void cancel() { terminate(ChannelTermination::cancelled, nullptr); }

  bool isTerminated() const {
    std::lock_guard lock(mutex_);
    return termination_.has_value();
  }

 private:
  Channel() = default;

  void terminate(ChannelTermination how, std::exception_ptr error) {
    std::function<void(ChannelTermination)> callback;
    {
      std::lock_guard lock(mutex_);
      if (termination_) return;
      termination_ = how;
      if (how == ChannelTermination::cancelled) {
        cancelled_ = true;
        buffer_.clear();
      } else {
        finished_ = true;
        error_ = std::move(error);
      }
      callback = std::move(onTermination_);
    }
    changed_.notify_all();
    if (callback) callback(how);
  }

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<T> buffer_;
  bool finished_ = false;
  bool cancelled_ = false;
  std::exception_ptr error_;
  std::optional<ChannelTermination> termination_;
  std::function<void(ChannelTermination)> onTermination_;
};

}  // namespace tessary
