// A change to a file of the vault, as a watcher would report it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "Core/Json/RawValue.h"

namespace tessary {

struct FileChange {
  enum class Kind { created, modified, deleted };

  std::filesystem::path url;
  Kind kind;

  bool operator==(const FileChange&) const = default;
};

constexpr RawValueTable<FileChange::Kind, 3> rawValueTable(FileChange::Kind) {
  return {"Kind",
          {{{FileChange::Kind::created, "created"},
            {FileChange::Kind::modified, "modified"},
            {FileChange::Kind::deleted, "deleted"}}},
          /*caseIterable=*/true};
}

}  // namespace tessary

// A kind hashes as its raw text.
template <>
struct std::hash<tessary::FileChange::Kind> {
  std::size_t operator()(tessary::FileChange::Kind kind) const noexcept {
    return std::hash<std::string_view>()(tessary::rawValue(kind));
  }
};

template <>
struct std::hash<tessary::FileChange> {
  std::size_t operator()(const tessary::FileChange& change) const noexcept {
    const std::size_t url = std::filesystem::hash_value(change.url);
    return url ^ (std::hash<tessary::FileChange::Kind>()(change.kind) + 0x9e3779b97f4a7c15ULL + (url << 6) +
                  (url >> 2));
  }
};
