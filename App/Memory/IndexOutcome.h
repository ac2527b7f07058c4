// How indexing one document ended.
#pragma once

#include <string>

namespace tessary::memory {

struct IndexOutcome {
  enum class Kind { upToDate, supersededDuringBuild, failed };
  Kind kind = Kind::upToDate;
  std::string reason;  // only for `failed`

  static IndexOutcome upToDate() { return {Kind::upToDate, {}}; }
  static IndexOutcome superseded() { return {Kind::supersededDuringBuild, {}}; }
  static IndexOutcome failed(std::string reason) { return {Kind::failed, std::move(reason)}; }

  bool operator==(const IndexOutcome&) const = default;
};

}  // namespace tessary::memory
