#include "App/DiagnosticCommands/Composition/RecordingFile.h"

#include <system_error>

#include "Capture/Wav/WavFile.h"
#include "Core/Domain/UUIDText.h"

namespace tessary::headless {

std::filesystem::path writeRecordingFile(std::span<const float> samples, const std::filesystem::path& destination) {
  std::filesystem::create_directories(destination.parent_path());
  const auto staging = destination.parent_path() / ("." + destination.filename().string() + "." + newUUIDText());
  try {
    capture::WavWriter writer(staging);
    writer.write(samples);
    writer.finish();
    std::filesystem::rename(staging, destination);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(staging, ignored);
    throw;
  }
  return destination;
}

}  // namespace tessary::headless
