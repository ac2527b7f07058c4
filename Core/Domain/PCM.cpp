#include "Core/Domain/PCM.h"

#include "Core/Json/Encoder.h"

namespace tessary {

json::Json AudioFormat::toJson() const {
  return json::ObjectEncoder().put("sampleRate", sampleRate).put("channels", channels).finish();
}

AudioFormat AudioFormat::fromJson(const json::Decoder& d) {
  return AudioFormat{.sampleRate = d.get<int>("sampleRate"), .channels = d.get<int>("channels")};
}

}  // namespace tessary
