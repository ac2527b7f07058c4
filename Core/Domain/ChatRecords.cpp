#include "Core/Domain/ChatRecords.h"

#include "Core/Json/Encoder.h"

namespace tessary {

json::Json ChatSourceScope::toJson() const {
  return json::ObjectEncoder().put("includesDictations", includesDictations).finish();
}

ChatSourceScope ChatSourceScope::fromJson(const json::Decoder& d) {
  return ChatSourceScope{d.get<bool>("includesDictations")};
}

}  // namespace tessary
