// JSON text as every reader parses it, then written back and read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Core/Json/DecodingError.h"
#include "Core/Json/EncodingError.h"
#include "Core/Json/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessary::json;
  try {
    const Value value = parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const Value again = parse(serialize(value));
    if (again != value) __builtin_trap();
    (void)briefDescription(value);
  } catch (const DecodingError&) {
  } catch (const EncodingError&) {  // text that is not UTF-8 is refused on writing
  }
  return 0;
}
