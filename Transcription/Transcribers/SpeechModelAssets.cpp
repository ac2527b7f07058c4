#include "Transcription/Transcribers/SpeechModelAssets.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "Core/Text/Text.h"

namespace tessary {

namespace fs = std::filesystem;

NemotronVariant::NemotronVariant(std::string_view languageCode, std::int64_t chunkMs) : chunkMs(chunkMs) {
  const std::string code = text::lowercased(languageCode);
  static constexpr std::array<std::string_view, 6> kLatinPrefixes = {"en", "es", "fr", "it", "pt", "de"};
  const bool latin = std::any_of(kLatinPrefixes.begin(), kLatinPrefixes.end(),
                                 [&](std::string_view prefix) { return code.starts_with(prefix); });
  bucket = latin ? Bucket::latin : Bucket::multilingual;
}

std::string NemotronVariant::subdirectory() const {
  return std::string(rawValue(bucket)) + "/" + std::to_string(chunkMs) + "ms";
}

namespace {

// A regular file (after following links) of more than 0 bytes.
bool isNonEmptyFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(fs::status(path, error))) return false;
  const auto size = fs::file_size(path, error);
  return !error && size > 0;
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error));
}

bool isValidUtf8(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t offset = 0; offset < length;) {
    UChar32 c;
    U8_NEXT(data, offset, length, c);
    if (c < 0) return false;
  }
  return true;
}

// The text of a file read as UTF-8; empty when unreadable or not UTF-8.
std::string utf8Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !isValidUtf8(bytes)) return {};
  return bytes;
}

// A compiled model bundle with its description, program and, when the
// program names one, its weights.
bool passesBundleCheck(const fs::path& bundle) {
  if (!isNonEmptyFile(bundle / "coremldata.bin")) return false;
  const fs::path program = bundle / "model.mil";
  if (!isNonEmptyFile(program)) return false;
  if (utf8Text(program).find("weights/weight.bin") != std::string::npos) {
    return isNonEmptyFile(bundle / "weights" / "weight.bin");
  }
  return true;
}

// Entry names of a folder; none when it cannot be listed.
std::optional<std::vector<std::string>> entryNames(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return std::nullopt;
    names.push_back(it->path().filename().string());
  }
  if (error) return std::nullopt;
  return names;
}

// Leftovers of a cut transfer: an item named "<base>.partial…" whose finished
// counterpart "<base>" is not beside it.
void appendInterruptedTransfer(const fs::path& folder, std::vector<std::string>& problems) {
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error);
  if (error) return;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    const std::string name = it->path().filename().string();
    const std::size_t marker = name.find(".partial");
    if (marker == std::string::npos) continue;
    std::error_code statusError;
    const auto counterpart =
        fs::symlink_status(it->path().parent_path() / name.substr(0, marker), statusError);
    if (!fs::exists(counterpart)) {
      problems.push_back("(interrupted transfer)");
      return;
    }
  }
}

AssetReadiness verdict(const fs::path& folder, std::vector<std::string> problems) {
  appendInterruptedTransfer(folder, problems);
  if (problems.empty()) return AssetReadiness::ready(folder);
  return AssetReadiness::partial(std::move(problems));
}

bool hasEntry(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The check shared by the unified and the speaker-separation folders: each
// required entry, nothing else.
AssetReadiness fixedListReadiness(const fs::path& folder, std::span<const std::string> required) {
  const auto names = entryNames(folder);
  if (!names || names->empty()) return AssetReadiness::missing();
  std::vector<std::string> problems;
  for (const std::string& entry : required) {
    const bool present =
        entry.ends_with(".mlmodelc") ? passesBundleCheck(folder / entry) : isNonEmptyFile(folder / entry);
    if (!present) problems.push_back(entry);
  }
  return verdict(folder, std::move(problems));
}

constexpr std::string_view kUnifiedPrefix = "nemotron_unified";

std::string contextSuffix(const speechkit::RecognizerConfig& config) {
  return std::to_string(config.leftContextFrames) + "_" + std::to_string(config.chunkFrames) + "_" +
         std::to_string(config.rightContextFrames);
}

}  // namespace

namespace SpeechModelAssets {

fs::path variantDirectory(const NemotronVariant& variant, const fs::path& modelsRoot) {
  return modelsRoot / repoFolderName / variant.subdirectory();
}

AssetReadiness readiness(const NemotronVariant& variant, const fs::path& modelsRoot) {
  const fs::path folder = variantDirectory(variant, modelsRoot);
  if (!isDirectory(folder)) return AssetReadiness::missing();
  auto names = entryNames(folder).value_or(std::vector<std::string>{});
  if (names.empty()) return AssetReadiness::missing();

  std::vector<std::string> problems;
  for (const char* file : {"metadata.json", "tokenizer.json"}) {
    if (!isNonEmptyFile(folder / file)) problems.emplace_back(file);
  }
  if (!hasEntry(names, "encoder.mlmodelc")) problems.emplace_back("encoder.mlmodelc");
  if (!hasEntry(names, "decoder_joint.mlmodelc") && !hasEntry(names, "decoder_joint_argmax.mlmodelc") &&
      !hasEntry(names, "decoder_joint_noencproj.mlmodelc")) {
    problems.emplace_back("decoder_joint.mlmodelc");
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.ends_with(".mlmodelc") && !passesBundleCheck(folder / name)) problems.push_back(name);
  }
  return verdict(folder, std::move(problems));
}

}  // namespace SpeechModelAssets

namespace UnifiedSpeechAssets {

speechkit::RecognizerConfig liveConfig(UnifiedLanguage language) {
  speechkit::RecognizerConfig config;
  config.leftContextFrames = 70;
  config.chunkFrames = 2;
  config.rightContextFrames = 5;
  config.language = std::string(rawValue(language));
  return config;
}

speechkit::RecognizerConfig offlineConfig(UnifiedLanguage language) {
  speechkit::RecognizerConfig config = liveConfig(language);
  config.chunkFrames = 13;
  config.rightContextFrames = 13;
  return config;
}

const std::array<std::string, 5> requiredEntries = {
    std::string(kUnifiedPrefix) + "_encoder_streaming_" + contextSuffix(liveConfig(UnifiedLanguage::en)) +
        "_int8.mlmodelc",
    std::string(kUnifiedPrefix) + "_encoder_int8.mlmodelc",
    std::string(kUnifiedPrefix) + "_decoder.mlmodelc",
    std::string(kUnifiedPrefix) + "_joint_decision_single_step.mlmodelc",
    "vocab.json",
};

fs::path directory(const fs::path& modelsRoot) {
  return modelsRoot / "nemotron-labs-unified-asr/coreml";
}

AssetReadiness readiness(const fs::path& modelsRoot) {
  return fixedListReadiness(directory(modelsRoot), requiredEntries);
}

}  // namespace UnifiedSpeechAssets

namespace DiarizationAssets {

AssetReadiness readiness(const fs::path& modelsRoot) {
  static const std::array<std::string, 5> kRequired = {"Embedding.mlmodelc", "FBank.mlmodelc",
                                                       "PldaRho.mlmodelc", "Segmentation.mlmodelc",
                                                       "plda-parameters.json"};
  return fixedListReadiness(modelsRoot / folderName, kRequired);
}

}  // namespace DiarizationAssets

}  // namespace tessary

std::size_t std::hash<tessary::NemotronVariant>::operator()(
    const tessary::NemotronVariant& variant) const noexcept {
  const std::size_t bucket = std::hash<std::string_view>()(tessary::rawValue(variant.bucket));
  return bucket ^
         (std::hash<std::int64_t>()(variant.chunkMs) + 0x9e3779b97f4a7c15ULL + (bucket << 6) + (bucket >> 2));
}
