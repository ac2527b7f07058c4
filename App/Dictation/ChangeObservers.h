// A list of change callbacks for main-thread objects. Observing returns a
// token; dropping the token removes the callback. Callbacks may add or drop
// observers while they run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tessary {

class ChangeObservers {
 public:
  using Token = std::shared_ptr<void>;

  [[nodiscard]] Token add(std::function<void()> callback) {
    auto id = nextID_++;
    (*entries_)[id] = std::move(callback);
    std::weak_ptr<Entries> weak = entries_;
    return Token(nullptr, [weak, id](void*) {
      if (auto entries = weak.lock()) entries->erase(id);
    });
  }

  void notify() const {
    std::vector<std::uint64_t> ids;
    ids.reserve(entries_->size());
    for (const auto& [id, callback] : *entries_) ids.push_back(id);
    for (auto id : ids) {
      auto it = entries_->find(id);
      if (it == entries_->end()) continue;  // dropped by an earlier callback
      auto callback = it->second;
      callback();
    }
  }

  std::size_t count() const { return entries_->size(); }

 private:
  using Entries = std::map<std::uint64_t, std::function<void()>>;
  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
  std::uint64_t nextID_ = 1;
};

}  // namespace tessary
