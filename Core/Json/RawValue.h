// Enumerations stored by a text raw value. Each one declares, next to itself,
//   constexpr RawValueTable<E, N> rawValueTable(E) { ... }
// (found by argument-dependent lookup); the functions below and the JSON
// reader and writer work from that one table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tessary {

template <class E>
struct RawValueCase {
  E value;
  std::string_view rawValue;
};

template <class E, std::size_t N>
struct RawValueTable {
  std::string_view typeName;  // named in decoding errors
  std::array<RawValueCase<E>, N> cases;
  bool caseIterable = false;  // whether `allCases<E>()` is offered
};

template <class E>
concept RawValueEnum = std::is_enum_v<E> && requires(E e) {
  rawValueTable(e);
};

template <RawValueEnum E>
constexpr std::string_view rawValue(E value) {
  for (const auto& entry : rawValueTable(E{}).cases) {
    if (entry.value == value) return entry.rawValue;
  }
  return {};
}

// The case whose raw value is exactly `text`; no case for any other text.
template <RawValueEnum E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
  for (const auto& entry : rawValueTable(E{}).cases) {
    if (entry.rawValue == text) return entry.value;
  }
  return std::nullopt;
}

template <RawValueEnum E>
constexpr std::string_view rawValueTypeName() {
  return rawValueTable(E{}).typeName;
}

// Every case in declaration order, for enumerations whose table allows it.
template <RawValueEnum E>
requires(rawValueTable(E{}).caseIterable) constexpr auto allCases() {
  constexpr auto table = rawValueTable(E{});
  std::array<E, table.cases.size()> result{};
  for (std::size_t i = 0; i < table.cases.size(); ++i) result[i] = table.cases[i].value;
  return result;
}

}  // namespace tessary
