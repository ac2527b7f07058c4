// The prompt-prefix cache: one long system prompt (with the first line of the
// user text) stays prefilled in a session; a request clones it, or takes a
// ready clone (the spare), and prefills only the rest of its prompt.
#include <algorithm>

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Inference/Engine/GemmaChatFormat.h"
#include "Inference/GemmaEngine/GemmaEngine.h"
#include "Inference/GemmaEngine/PromptPrefix.h"

namespace tessary::inference {

using litert::LiteRTEngine;
using litert::LiteRTSession;
namespace pp = prompt_prefix;

namespace {

void moveToEnd(std::vector<std::string>& order, const std::string& key) {
  std::erase(order, key);
  order.push_back(key);
}

}  // namespace

GemmaEngine::ChosenSession GemmaEngine::sessionFor(const Prompt& prompt, const std::string& full,
                                                   std::int64_t promptTokens, std::int64_t maxOut,
                                                   const GenOptions& options,
                                                   const std::shared_ptr<LiteRTEngine>& engine) {
  const auto sampling = pp::samplingFor(options.temperature);
  const std::int64_t limit = settings_.context.full;
  if (promptTokens >= limit - 64) {
    throw TessaryError::invalidInput("Prompt is " + std::to_string(promptTokens) +
                                     " tokens; this engine holds " + std::to_string(limit) +
                                     ". Long records take the map-reduce path.");
  }

  auto fresh = [&](const char* path) {
    setLastPath(path);
    ChosenSession chosen;
    chosen.session = worker_.run([&] {
      auto session = engine->makeSession(sampling, maxOut);
      session->prefill(full);
      return session;
    });
    return chosen;
  };

  if (!prompt.system || prompt.system->empty()) return fresh("fresh (no system prompt)");

  const std::string& system = *prompt.system;
  const std::string key = pp::key(sampling, system);
  const std::string head = pp::head(system);
  const std::string tail = GemmaChatFormat::userTail(prompt.user);

  WorkerReleased<Prefix> entry(worker_);
  {
    std::lock_guard lock(mutex_);
    auto found = prefixes_.find(key);
    if (found != prefixes_.end() && tail.starts_with(found->second->lead)) {
      entry = found->second;
      moveToEnd(prefixOrder_, key);
    }
  }
  if (entry) {
    const std::string& lead = entry->lead;
    const std::string rest = tail.substr(lead.size());
    const bool seamHolds = worker_.run([&] {
      return engine->tokenCount(head + lead) + engine->tokenCount(rest) ==
             engine->tokenCount(head + lead + rest);
    });
    if (seamHolds) {
      WorkerReleased<LiteRTSession> spare(worker_);
      {
        std::lock_guard lock(mutex_);
        spare = std::exchange(entry->spare, nullptr);
        lastPath_ = spare ? "prepared clone" : "clone of cached prompt";
      }
      ChosenSession chosen;
      chosen.cached = true;
      if (spare) {
        worker_.run([&] { spare->prefill(rest); });
        chosen.session = spare.take();
        return chosen;
      }
      chosen.session = worker_.run([&] {
        auto clone = entry->base->clone();
        clone->prefill(pp::lastCharacter(lead));
        clone->prefill(rest);
        return clone;
      });
      return chosen;
    }
  }

  const std::string lead = pp::lead(prompt.user);
  if (text::graphemeCount(system) >= pp::kMinCachedSystemCharacters && pp::isCacheableLead(lead)) {
    std::lock_guard lock(mutex_);
    auto found = prefixes_.find(key);
    if (found == prefixes_.end() || found->second->lead != lead) {
      pendingPrefix_ = PendingPrefix{key, Recipe{head, lead, sampling}};
    }
  }
  return fresh("fresh");
}

void GemmaEngine::storeRecipeLocked(const std::string& key, Recipe recipe) {
  recipes_[key] = std::move(recipe);
  moveToEnd(recipeOrder_, key);
  while (recipeOrder_.size() >= 2) {
    recipes_.erase(recipeOrder_.front());
    recipeOrder_.erase(recipeOrder_.begin());
  }
}

void GemmaEngine::buildPendingPrefix() {
  PendingPrefix pending;
  std::int64_t epoch = 0;
  WorkerReleased<LiteRTEngine> engine(worker_);
  {
    std::lock_guard lock(mutex_);
    if (shuttingDown_) return;
    if (!pendingPrefix_ || !engine_) return;
    ++background_;
    pending = std::move(*pendingPrefix_);
    pendingPrefix_.reset();
    epoch = engineEpoch_;
    engine = engine_;
  }
  const Recipe& recipe = pending.recipe;
  std::shared_ptr<LiteRTSession> base;
  try {
    base = worker_.run([&]() -> std::shared_ptr<LiteRTSession> {
      const std::string body = recipe.head + pp::withoutLastCharacter(recipe.lead);
      const std::string last = pp::lastCharacter(recipe.lead);
      if (engine->tokenCount(body) + engine->tokenCount(last) !=
          engine->tokenCount(recipe.head + recipe.lead)) {
        return nullptr;
      }
      auto session = engine->makeSession(recipe.sampling, pp::kCachedOutputTokens);
      session->prefill(body);
      return session;
    });
  } catch (...) {
    // Nothing is cached; the cache keeps its previous state.
  }

  std::lock_guard lock(mutex_);
  if (base) {
    if (epoch != engineEpoch_) {
      worker_.release(std::move(base));
    } else {
      if (auto old = prefixes_.find(pending.key); old != prefixes_.end())
        worker_.release(std::move(old->second));
      prefixes_[pending.key] = std::make_shared<Prefix>(Prefix{std::move(base), recipe.lead, nullptr});
      moveToEnd(prefixOrder_, pending.key);
      storeRecipeLocked(pending.key, recipe);
      while (prefixOrder_.size() >= 2) {
        auto evicted = prefixes_.find(prefixOrder_.front());
        if (evicted != prefixes_.end()) {
          worker_.release(std::move(evicted->second));
          prefixes_.erase(evicted);
        }
        prefixOrder_.erase(prefixOrder_.begin());
      }
    }
  }
  --background_;
  changed_.notify_all();
}

void GemmaEngine::dropSpares() {
  std::vector<std::shared_ptr<LiteRTSession>> spares;
  {
    std::lock_guard lock(mutex_);
    if (shuttingDown_) return;
    ++background_;
    for (auto& [key, entry] : prefixes_) {
      if (entry->spare) spares.push_back(std::exchange(entry->spare, nullptr));
    }
  }
  if (!spares.empty()) {
    worker_.run([&] {
      for (auto& spare : spares) spare->close();
      spares.clear();
    });
  }
  std::lock_guard lock(mutex_);
  --background_;
  changed_.notify_all();
}

void GemmaEngine::refillSpares() {
  std::vector<std::pair<std::string, std::shared_ptr<Prefix>>> waiting;
  std::int64_t epoch = 0;
  {
    std::lock_guard lock(mutex_);
    if (shuttingDown_) return;
    ++background_;
    epoch = engineEpoch_;
    for (const auto& key : prefixOrder_) {
      auto found = prefixes_.find(key);
      if (found != prefixes_.end() && !found->second->spare) waiting.emplace_back(key, found->second);
    }
  }
  for (auto& [key, entry] : waiting) {
    {
      std::lock_guard lock(mutex_);
      if (settings_.noSpare || shuttingDown_) break;
    }
    std::shared_ptr<LiteRTSession> clone;
    try {
      clone = worker_.run([&] {
        auto made = entry->base->clone();
        made->prefill(pp::lastCharacter(entry->lead));
        return made;
      });
    } catch (...) {
      continue;
    }
    std::lock_guard lock(mutex_);
    auto current = prefixes_.find(key);
    if (epoch == engineEpoch_ && !entry->spare && current != prefixes_.end() && current->second == entry) {
      entry->spare = std::move(clone);
      continue;
    }
    worker_.run([&] {
      clone->close();
      clone.reset();
    });
    break;
  }
  std::lock_guard lock(mutex_);
  for (auto& item : waiting) worker_.release(std::move(item.second));
  --background_;
  changed_.notify_all();
}

void GemmaEngine::warm() {
  std::shared_ptr<Prefix> entry;
  std::int64_t epoch = 0;
  {
    std::lock_guard lock(mutex_);
    if (!engine_ || shuttingDown_ || prefixOrder_.empty()) return;
    auto found = prefixes_.find(prefixOrder_.back());
    if (found == prefixes_.end() || found->second->spare || settings_.noSpare) return;
    entry = found->second;
    ++generationCounter_;
    ++busy_;
    epoch = engineEpoch_;
  }
  WorkerReleased<Prefix> held(worker_, entry);
  try {
    auto clone = worker_.run([&] {
      auto made = entry->base->clone();
      made->prefill(pp::lastCharacter(entry->lead));
      return made;
    });
    std::lock_guard lock(mutex_);
    if (epoch == engineEpoch_ && !entry->spare) {
      entry->spare = std::move(clone);
    } else {
      worker_.release(std::move(clone));
    }
  } catch (...) {
    // A warm-up is a hint.
  }
  entry.reset();
  endRequest();
}

}  // namespace tessary::inference
