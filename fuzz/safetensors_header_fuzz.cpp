// A downloaded safetensors file: the 8-byte header length, the JSON header
// and the data, opened from an in-memory file and every tensor viewed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Tensors/SafeTensors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessary;
  const int fd = ::memfd_create("fuzz.safetensors", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  try {
    const auto file = gemma4::SafeTensorsFile::open("/proc/self/fd/" + std::to_string(fd));
    for (const std::string& name : file.names()) (void)file.tensor(name);
  } catch (const TessaryError&) {
  } catch (const std::filesystem::filesystem_error&) {
  }
  ::close(fd);
  return 0;
}
