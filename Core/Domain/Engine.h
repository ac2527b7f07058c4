// The engines that do speech and language work, the routing preferences, and
// the kinds of language work a request can be.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "Core/Domain/Language.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Core/Json/RawValue.h"

namespace tessary {

// Recorded in every generated output, so the raw values are stored text.
enum class Engine { speechAnalyzer, afm, gemmaE4B, parakeet, pcc };

constexpr RawValueTable<Engine, 5> rawValueTable(Engine) {
  return {"Engine",
          {{{Engine::speechAnalyzer, "speech-analyzer"},
            {Engine::afm, "afm"},
            {Engine::gemmaE4B, "gemma-e4b"},
            {Engine::parakeet, "parakeet"},
            {Engine::pcc, "pcc"}}},
          /*caseIterable=*/true};
}

struct EnginePrefs {
  bool englishOptimized = false;
  bool pccOptedIn = false;

  // Both off; what the text engine and dictation processing route with.
  static constexpr EnginePrefs defaultPrefs() { return EnginePrefs{}; }

  bool operator==(const EnginePrefs&) const = default;

  json::Json toJson() const;
  static EnginePrefs fromJson(const json::Decoder& decoder);
};

// One kind of language work, with what tells one request of it from another.
class InferenceTask {
 public:
  struct Summary {
    std::string category;
    bool operator==(const Summary&) const = default;
  };
  struct Translate {
    Language to;
    bool operator==(const Translate&) const = default;
  };
  struct Create {
    std::string kind;
    bool operator==(const Create&) const = default;
  };
  struct DictationCleanup {
    bool operator==(const DictationCleanup&) const = default;
  };
  struct MemoryExtract {
    bool operator==(const MemoryExtract&) const = default;
  };
  struct MemoryChat {
    bool operator==(const MemoryChat&) const = default;
  };
  struct Router {
    bool operator==(const Router&) const = default;
  };
  using Value = std::variant<Summary, Translate, Create, DictationCleanup, MemoryExtract, MemoryChat, Router>;

  // From one of the cases above, e.g. `InferenceTask::...{}`.
  template <class Case>
  requires(!std::is_same_v<std::remove_cvref_t<Case>, InferenceTask> &&
           std::is_constructible_v<Value, Case&&>) InferenceTask(Case&& value)
      : value_(std::forward<Case>(value)) {}  // NOLINT(google-explicit-constructor): a case is a task

  static InferenceTask summary(std::string category) { return Summary{std::move(category)}; }
  static InferenceTask translate(Language to) { return Translate{std::move(to)}; }
  static InferenceTask create(std::string kind) { return Create{std::move(kind)}; }
  static InferenceTask dictationCleanup() { return DictationCleanup{}; }
  static InferenceTask memoryExtract() { return MemoryExtract{}; }
  static InferenceTask memoryChat() { return MemoryChat{}; }
  static InferenceTask router() { return Router{}; }

  const Value& value() const noexcept { return value_; }
  template <class Case>
  bool is() const noexcept {
    return std::holds_alternative<Case>(value_);
  }
  template <class Case>
  const Case* as() const noexcept {
    return std::get_if<Case>(&value_);
  }

  bool operator==(const InferenceTask&) const = default;

 private:
  Value value_;
};

}  // namespace tessary
