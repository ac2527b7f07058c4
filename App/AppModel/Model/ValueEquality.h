// Field-by-field equality and hashing of plain values that list their fields
// with `fields()`: texts by canonical equivalence (hashed in NFC), optionals
// with absent != empty, lists in order, sets of texts as sets, 0.0 == -0.0.
// The first unequal field ends the comparison; lists check lengths first.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "Core/Base/Date.h"

namespace tessary::app {

// Canonically equivalent texts are equal; the common case of two texts that
// are already in NFC needs no normalisation.
bool textEqual(std::string_view a, std::string_view b);
std::size_t textHash(std::string_view s);

template <class T>
concept HasFields = requires(const T& t) { t.fields(); };

template <class T>
bool fieldEqual(const T& a, const T& b);
template <class T>
void hashField(std::size_t& seed, const T& value);

namespace detail {
inline void mix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

inline bool setEqual(const std::set<std::string>& a, const std::set<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& x : a) {
    bool found = false;
    for (const auto& y : b)
      if (textEqual(x, y)) { found = true; break; }
    if (!found) return false;
  }
  return true;
}
}  // namespace detail

template <class T>
bool fieldEqual(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, std::string>) {
    return textEqual(a, b);
  } else if constexpr (HasFields<T>) {
    return std::apply(
        [&](const auto&... x) {
          return std::apply([&](const auto&... y) { return (fieldEqual(x, y) && ...); }, b.fields());
        },
        a.fields());
  } else if constexpr (requires { typename T::value_type; a.has_value(); }) {  // optional
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || fieldEqual(*a, *b);
  } else if constexpr (std::is_same_v<T, std::set<std::string>>) {
    return detail::setEqual(a, b);
  } else if constexpr (requires { a.size(); a[0]; }) {  // vector
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!fieldEqual(a[i], b[i])) return false;
    return true;
  } else if constexpr (requires { a.index(); }) {  // variant
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) { return fieldEqual(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
  } else {
    return a == b;  // numbers (0.0 == -0.0), flags, enums, dates
  }
}

template <class T>
void hashField(std::size_t& seed, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    detail::mix(seed, textHash(value));
  } else if constexpr (HasFields<T>) {
    std::apply([&](const auto&... x) { (hashField(seed, x), ...); }, value.fields());
  } else if constexpr (requires { typename T::value_type; value.has_value(); }) {
    detail::mix(seed, value.has_value() ? 1 : 0);
    if (value) hashField(seed, *value);
  } else if constexpr (std::is_same_v<T, std::set<std::string>>) {
    std::size_t sum = 0;  // order-free
    for (const auto& s : value) sum += textHash(s);
    detail::mix(seed, value.size());
    detail::mix(seed, sum);
  } else if constexpr (requires { value.size(); value[0]; }) {
    detail::mix(seed, value.size());
    for (const auto& x : value) hashField(seed, x);
  } else if constexpr (requires { value.index(); }) {
    detail::mix(seed, value.index());
    std::visit([&](const auto& x) { hashField(seed, x); }, value);
  } else if constexpr (std::is_same_v<T, Date>) {
    const double s = value.sinceReference;
    detail::mix(seed, std::hash<double>{}(s == 0 ? 0.0 : s));
  } else if constexpr (std::is_floating_point_v<T>) {
    detail::mix(seed, std::hash<double>{}(value == 0 ? 0.0 : double(value)));
  } else if constexpr (std::is_enum_v<T>) {
    detail::mix(seed, static_cast<std::size_t>(value));
  } else {
    detail::mix(seed, std::hash<T>{}(value));
  }
}

template <HasFields T>
bool valueEqual(const T& a, const T& b) {
  return fieldEqual(a, b);
}

template <HasFields T>
std::size_t valueHash(const T& value) {
  std::size_t seed = 0;
  hashField(seed, value);
  return seed;
}

}  // namespace tessary::app

namespace tessary::app {

// Stores `value` and answers true only when it differs from the old value
// under this equality (so observers are told only of real changes).
template <class T>
bool assignIfChanged(T& field, T value) {
  if (fieldEqual(field, value)) return false;
  field = std::move(value);
  return true;
}

// A hasher for unordered containers of values with `fields()`.
struct ValueHasher {
  template <HasFields T>
  std::size_t operator()(const T& value) const {
    return valueHash(value);
  }
};

}  // namespace tessary::app
