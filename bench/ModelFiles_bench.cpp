// Every model load reads the model's "tokenizer.json" and the headers of its
// safetensors files before any weight is touched. Target: a Gemma-sized
// tokenizer.json (262,144 vocabulary entries plus merges) loads well under a
// second, and a safetensors header with 100,000 metadata keys opens as fast.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary;

constexpr int kVocabulary = 262144;
constexpr int kMerges = 262144;
constexpr int kMetadataKeys = 100000;

// Written as text: building it through a JSON value would itself take long.
std::string gemmaSizedTokenizerJson() {
  std::string text = R"({"added_tokens":[)";
  const char* specials[] = {"<pad>", "<eos>", "<bos>", "<unk>"};
  for (int id = 0; id < 4; ++id) {
    if (id > 0) text += ',';
    text += R"({"id":)" + std::to_string(id) + R"(,"content":")" + specials[id] + R"(","special":true})";
  }
  text += R"(],"model":{"type":"BPE","byte_fallback":true,"unk_token":"<unk>","vocab":{)";
  for (int id = 0; id < 4; ++id) text += std::string("\"") + specials[id] + "\":" + std::to_string(id) + ',';
  for (int byte = 0; byte < 256; ++byte) {
    char name[16];
    std::snprintf(name, sizeof name, "\"<0x%02X>\":", byte);
    text += name + std::to_string(4 + byte) + ',';
  }
  for (int id = 260; id < kVocabulary; ++id) {
    text += "\"\u2581w" + std::to_string(id) + "\":" + std::to_string(id);
    if (id + 1 < kVocabulary) text += ',';
  }
  text += R"(},"merges":[)";
  for (int i = 0; i < kMerges; ++i) {
    if (i > 0) text += ',';
    text += "\"\u2581w" + std::to_string(i / 10) + ' ' + std::to_string(i % 10) + '"';
  }
  text += "]}}";
  return text;
}

// One small tensor behind a header whose "__metadata__" holds many keys.
class LargeHeaderFile {
 public:
  LargeHeaderFile() {
    std::string header = R"({"__metadata__":{)";
    for (int i = 0; i < kMetadataKeys; ++i) {
      if (i > 0) header += ',';
      header += "\"key" + std::to_string(i) + "\":\"value" + std::to_string(i) + '"';
    }
    header += R"(},"x":{"dtype":"F32","shape":[4],"data_offsets":[0,16]}})";
    while (header.size() % 8 != 0) header += ' ';
    const std::uint64_t length = header.size();
    std::string bytes(reinterpret_cast<const char*>(&length), 8);
    bytes += header;
    bytes.append(16, '\0');
    files::writeFileAtomically(path(), bytes);
  }
  fs::path path() const { return folder_ / "model.safetensors"; }

 private:
  files::testing::TemporaryFolder folder_;
};

void BM_TokenizerJson_GemmaSized(benchmark::State& state) {
  const std::string text = gemmaSizedTokenizerJson();
  for (auto _ : state) {
    auto tokenizer = gemma4::makeJsonBpeTokenizer(text, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(tokenizer->vocabularySize());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_TokenizerJson_GemmaSized)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SafeTensorsHeader_LargeMetadata(benchmark::State& state) {
  const LargeHeaderFile file;
  for (auto _ : state) {
    const auto opened = gemma4::SafeTensorsFile::open(file.path());
    benchmark::DoNotOptimize(opened.metadata().size());
  }
}
BENCHMARK(BM_SafeTensorsHeader_LargeMetadata)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
