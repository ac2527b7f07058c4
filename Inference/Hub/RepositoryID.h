// A hub repository id: a namespace and a name joined by one slash.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessary::inference {

struct RepositoryID {
  std::string ns;
  std::string name;

  // Nothing unless the text is "namespace/name" with both parts made of
  // letters, digits, "-", "_" and ".", neither starting or ending with "-" or
  // ".", without "--" or "..", and at most 96 characters each.
  static std::optional<RepositoryID> parse(std::string_view text);

  std::string description() const { return ns + "/" + name; }
  bool operator==(const RepositoryID&) const = default;
};

}  // namespace tessary::inference
