// A meeting job file as the store reads it at launch, and the texts the
// meetings screen shows for it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Capture/MeetingJob/MeetingJob.h"
#include "Core/Json/Coding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessary;
  try {
    const auto job = json::decodeText<capture::MeetingJob>(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)job.statusLine();
    (void)job.progress();
    (void)job.failedStageSet();
    if (json::decodeText<capture::MeetingJob>(json::encodeText(job)) != job) __builtin_trap();
  } catch (const json::DecodingError&) {
  } catch (const json::EncodingError&) {
  }
  return 0;
}
