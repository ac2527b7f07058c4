// A prompt template of the catalogue: summary categories, create actions and
// dictation modes, with where their result goes.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Core/Json/RawValue.h"

namespace tessary {

class TemplateKind {
 public:
  struct VoiceMode {
    bool operator==(const VoiceMode&) const = default;
  };
  // The category becomes that of the summary output it produces.
  struct Summary {
    std::string category;
    bool operator==(const Summary&) const = default;
  };
  struct CreateAction {
    std::string type;
    bool operator==(const CreateAction&) const = default;
  };
  using Value = std::variant<VoiceMode, Summary, CreateAction>;

  // From one of the cases above, e.g. `TemplateKind::...{}`.
  template <class Case>
  requires(!std::is_same_v<std::remove_cvref_t<Case>, TemplateKind> && std::is_constructible_v<Value, Case&&>)
      TemplateKind(Case&& value)
      : value_(std::forward<Case>(value)) {}  // NOLINT(google-explicit-constructor): a case is a kind

  static TemplateKind voiceMode() { return VoiceMode{}; }
  static TemplateKind summary(std::string category) { return Summary{std::move(category)}; }
  static TemplateKind createAction(std::string type) { return CreateAction{std::move(type)}; }

  const Value& value() const noexcept { return value_; }
  template <class Case>
  bool is() const noexcept {
    return std::holds_alternative<Case>(value_);
  }
  template <class Case>
  const Case* as() const noexcept {
    return std::get_if<Case>(&value_);
  }

  bool operator==(const TemplateKind&) const = default;

  json::Json toJson() const;
  static TemplateKind fromJson(const json::Decoder& decoder);

 private:
  Value value_;
};

enum class OutputBehavior { insert, file, composer };

constexpr RawValueTable<OutputBehavior, 3> rawValueTable(OutputBehavior) {
  return {"OutputBehavior",
          {{{OutputBehavior::insert, "insert"},
            {OutputBehavior::file, "file"},
            {OutputBehavior::composer, "composer"}}}};
}

struct Template {
  std::string id;  // built-in ids read like "mode_raw"
  std::string name;
  TemplateKind kind;
  // Bundle identifiers of the applications this template is chosen for automatically.
  std::vector<std::string> triggerApps;
  std::string prompt;  // may be empty: the "Raw" mode applies no model
  OutputBehavior output;
  std::optional<std::string> hotkey{};

  bool operator==(const Template&) const = default;

  json::Json toJson() const;
  static Template fromJson(const json::Decoder& decoder);
};

}  // namespace tessary
