// A downloaded "tokenizer.json", loaded and used on a short text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/LLM/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessary;
  try {
    const auto tokenizer =
        gemma4::makeJsonBpeTokenizer(std::string(reinterpret_cast<const char*>(data), size), std::nullopt, std::nullopt);
    if (tokenizer->vocabularySize() < 0) __builtin_trap();
    const auto ids = tokenizer->encode("<bos>hello, w\xC3\xB6rld", true);
    (void)tokenizer->decode(ids, true);
  } catch (const TessaryError&) {
  }
  return 0;
}
