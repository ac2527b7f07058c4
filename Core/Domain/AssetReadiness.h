// The state of one downloadable model asset, and of an asset made of several
// parts combined into one.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tessary {

class AssetReadiness {
 public:
  struct Ready {
    std::filesystem::path directory;  // where the asset lives
    bool operator==(const Ready&) const = default;
  };
  struct Partial {
    std::vector<std::string> missing;  // what is still missing; may be empty
    bool operator==(const Partial&) const = default;
  };
  struct Missing {
    bool operator==(const Missing&) const = default;
  };
  using Value = std::variant<Ready, Partial, Missing>;

  // From one of the cases above, e.g. `AssetReadiness::...{}`.
  template <class Case>
  requires(!std::is_same_v<std::remove_cvref_t<Case>, AssetReadiness> &&
           std::is_constructible_v<Value, Case&&>) AssetReadiness(Case&& value)
      : value_(std::forward<Case>(value)) {}  // NOLINT(google-explicit-constructor): a case is a state

  static AssetReadiness ready(std::filesystem::path directory) { return Ready{std::move(directory)}; }
  static AssetReadiness partial(std::vector<std::string> missing) { return Partial{std::move(missing)}; }
  static AssetReadiness missing() { return Missing{}; }

  const Value& value() const noexcept { return value_; }
  template <class Case>
  const Case* as() const noexcept {
    return std::get_if<Case>(&value_);
  }

  bool isReady() const noexcept { return std::holds_alternative<Ready>(value_); }
  bool isPartial() const noexcept { return std::holds_alternative<Partial>(value_); }
  // The location when ready; none otherwise.
  std::optional<std::filesystem::path> directory() const;

  // Empty: missing. All ready: the first (its location). Otherwise partial
  // with every partial part's names in order when any part is ready or
  // partial, else missing; a ready part beside a missing one is partial with
  // no names.
  static AssetReadiness combine(std::span<const AssetReadiness> parts);

  bool operator==(const AssetReadiness&) const = default;

 private:
  Value value_;
};

}  // namespace tessary
