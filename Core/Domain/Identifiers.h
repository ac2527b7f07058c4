// Text identifiers of stored things. Each kind is its own type so that a
// document id can never be passed where a segment id is expected; the text
// itself is kept exactly as given (no prefix or format check).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "Core/Domain/UUIDText.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary {

template <class Tag>
class Identifier {
 public:
  explicit Identifier(std::string rawValue) : rawValue_(std::move(rawValue)) {}

  // A fresh identifier: the kind's prefix and a new lower-case random UUID.
  static Identifier make() { return Identifier(std::string(Tag::prefix) + newUUIDText(LetterCase::lower)); }

  const std::string& rawValue() const noexcept { return rawValue_; }
  const std::string& description() const noexcept { return rawValue_; }

  friend bool operator==(const Identifier&, const Identifier&) = default;

  // The bare string.
  json::Json toJson() const { return json::Json(rawValue_); }
  // Only a string is accepted; null is a type mismatch like any other non-string.
  static Identifier fromJson(const json::Decoder& decoder) {
    if (decoder.value().is_null()) decoder.failTypeMismatch("String");
    return Identifier(decoder.string());
  }

 private:
  std::string rawValue_;
};

struct DocumentIDTag {
  static constexpr std::string_view prefix = "doc_";
};
struct SegmentIDTag {
  static constexpr std::string_view prefix = "seg_";
};
struct OutputIDTag {
  static constexpr std::string_view prefix = "out_";
};
struct NodeIDTag {
  static constexpr std::string_view prefix = "node_";
};
struct EdgeIDTag {
  static constexpr std::string_view prefix = "edge_";
};

using DocumentID = Identifier<DocumentIDTag>;
using SegmentID = Identifier<SegmentIDTag>;
using OutputID = Identifier<OutputIDTag>;
using NodeID = Identifier<NodeIDTag>;
using EdgeID = Identifier<EdgeIDTag>;

}  // namespace tessary

template <class Tag>
struct std::hash<tessary::Identifier<Tag>> {
  std::size_t operator()(const tessary::Identifier<Tag>& id) const noexcept {
    return std::hash<std::string>()(id.rawValue());
  }
};
