// Stored records as the index database reads them back from their JSON text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Core/Domain/Document.h"
#include "Core/Domain/Output.h"
#include "Core/Domain/Segment.h"
#include "Core/Json/Coding.h"

namespace {

template <class Record>
void readAndWriteBack(std::string_view text) {
  using namespace tessary::json;
  try {
    const Record record = decodeText<Record>(text);
    (void)encodeText(record);
  } catch (const DecodingError&) {
  } catch (const EncodingError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  readAndWriteBack<tessary::Document>(text);
  readAndWriteBack<tessary::Segment>(text);
  readAndWriteBack<tessary::Output>(text);
  return 0;
}
