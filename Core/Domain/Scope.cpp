#include "Core/Domain/Scope.h"

#include "Core/Json/Encoder.h"

namespace tessary {

json::Json Scope::toJson() const {
  return json::ObjectEncoder()
      .putIfPresent("documentID", documentID)
      .putIfPresent("since", since)
      .putIfPresent("until", until)
      .putIfPresent("personNodeID", personNodeID)
      .putIfPresent("kind", kind)
      .finish();
}

Scope Scope::fromJson(const json::Decoder& d) {
  return Scope{
      .documentID = d.getOptional<DocumentID>("documentID"),
      .since = d.getOptional<Date>("since"),
      .until = d.getOptional<Date>("until"),
      .personNodeID = d.getOptional<NodeID>("personNodeID"),
      .kind = d.getOptional<DocumentKind>("kind"),
  };
}

}  // namespace tessary
