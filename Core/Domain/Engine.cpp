#include "Core/Domain/Engine.h"

#include "Core/Json/Encoder.h"

namespace tessary {

json::Json EnginePrefs::toJson() const {
  return json::ObjectEncoder()
      .put("englishOptimized", englishOptimized)
      .put("pccOptedIn", pccOptedIn)
      .finish();
}

EnginePrefs EnginePrefs::fromJson(const json::Decoder& d) {
  return EnginePrefs{.englishOptimized = d.get<bool>("englishOptimized"),
                     .pccOptedIn = d.get<bool>("pccOptedIn")};
}

}  // namespace tessary
