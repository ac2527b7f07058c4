#include "Gemma4/Tokenizer/TinyTokenizerJson.h"

#include <cstdio>
#include <vector>

#include "Core/Json/Json.h"

namespace tessary::gemma4 {

std::string tinyTokenizerJson(std::int64_t vocabularySize) {
  json::Json vocab = json::Json::object();
  vocab["<pad>"] = 0;
  for (int byte = 0; byte < 256; ++byte) {
    char name[8];
    std::snprintf(name, sizeof name, "<0x%02X>", byte);
    vocab[name] = 5 + byte;
  }
  const std::vector<std::string> words = {"\u2581", "a", "b", "ab", "h",  "i",
                                          "hi",     "e", "l", "o",  "he", "ll"};
  std::int64_t next = 261;
  for (const auto& word : words) vocab[word] = next++;
  for (; next < vocabularySize; ++next) vocab["\u2581w" + std::to_string(next)] = next;
  json::Json added = json::Json::array();
  const std::vector<std::string> specials = {"<eos>", "<bos>", "<|turn>", "<turn|>"};
  for (std::size_t i = 0; i < specials.size(); ++i) {
    added.push_back({{"id", 1 + static_cast<int>(i)}, {"content", specials[i]}, {"special", true}});
  }
  json::Json root = {{"added_tokens", added},
                     {"model",
                      {{"type", "BPE"},
                       {"byte_fallback", true},
                       {"vocab", vocab},
                       {"merges", json::Json::array({"a b", "h i", "h e", "l l"})}}}};
  return root.dump();
}

}  // namespace tessary::gemma4
