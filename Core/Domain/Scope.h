// The filter of a question put to the memory service; no field set means the
// whole library.
#pragma once

#include <optional>
#include <utility>

#include "Core/Base/Date.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary {

struct Scope {
  std::optional<DocumentID> documentID{};
  std::optional<Date> since{};
  std::optional<Date> until{};
  std::optional<NodeID> personNodeID{};  // a person node of the knowledge graph
  std::optional<DocumentKind> kind{};

  static Scope all() { return Scope{}; }
  static Scope document(DocumentID id) { return Scope{.documentID = std::move(id)}; }

  bool isAll() const { return *this == all(); }

  bool operator==(const Scope&) const = default;

  json::Json toJson() const;
  static Scope fromJson(const json::Decoder& decoder);
};

}  // namespace tessary
