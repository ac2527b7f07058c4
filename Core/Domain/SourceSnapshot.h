// The freshness counters of a document as read when derived work started;
// a guarded write is refused when they no longer match. Lives in memory only.
#pragma once

#include <cstdint>

#include "Core/Domain/Identifiers.h"

namespace tessary {

struct SourceSnapshot {
  DocumentID documentID;
  std::int64_t generation = 0;
  std::int64_t transcriptRevision = 0;

  bool operator==(const SourceSnapshot&) const = default;
};

}  // namespace tessary
