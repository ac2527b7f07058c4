// Where each speech model lives under a models root, which files it must
// hold, and whether it is ready, partly there or missing, decided from the
// file system alone (nothing is loaded, created or changed). The checks never
// fail: every problem becomes a name in a partial result, or the result is
// missing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Domain/AssetReadiness.h"
#include "Core/Json/RawValue.h"
#include "Transcription/Toolkit/RecognizerTypes.h"
#include "Transcription/Transcribers/TranscriberValues.h"

namespace tessary {

// One variant of the streaming speech model: a language family and a chunk
// length in milliseconds.
struct NemotronVariant {
  enum class Bucket { latin, multilingual };

  Bucket bucket = Bucket::latin;
  std::int64_t chunkMs = 0;

  NemotronVariant(Bucket bucket, std::int64_t chunkMs) : bucket(bucket), chunkMs(chunkMs) {}
  // latin when the lower-cased code begins with en, es, fr, it, pt or de;
  // multilingual for every other code ("auto" and "" included).
  NemotronVariant(std::string_view languageCode, std::int64_t chunkMs);

  // "latin/560ms".
  std::string subdirectory() const;
  std::string description() const { return subdirectory(); }

  bool operator==(const NemotronVariant&) const = default;
};

constexpr RawValueTable<NemotronVariant::Bucket, 2> rawValueTable(NemotronVariant::Bucket) {
  return {
      "Bucket",
      {{{NemotronVariant::Bucket::latin, "latin"}, {NemotronVariant::Bucket::multilingual, "multilingual"}}},
      true};
}

namespace SpeechModelAssets {

inline constexpr std::string_view repoFolderName = "nemotron-multilingual";

// modelsRoot / "nemotron-multilingual" / the variant's subdirectory.
std::filesystem::path variantDirectory(const NemotronVariant& variant,
                                       const std::filesystem::path& modelsRoot);

AssetReadiness readiness(const NemotronVariant& variant, const std::filesystem::path& modelsRoot);

}  // namespace SpeechModelAssets

namespace UnifiedSpeechAssets {

inline constexpr speechkit::EncoderPrecision precision = speechkit::EncoderPrecision::int8;

// The five entries the unified model folder must hold, in order.
extern const std::array<std::string, 5> requiredEntries;

// modelsRoot / "nemotron-labs-unified-asr/coreml".
std::filesystem::path directory(const std::filesystem::path& modelsRoot);

speechkit::RecognizerConfig liveConfig(UnifiedLanguage language);
speechkit::RecognizerConfig offlineConfig(UnifiedLanguage language);

AssetReadiness readiness(const std::filesystem::path& modelsRoot);

}  // namespace UnifiedSpeechAssets

namespace DiarizationAssets {

inline constexpr std::string_view folderName = "speaker-diarization";

AssetReadiness readiness(const std::filesystem::path& modelsRoot);

}  // namespace DiarizationAssets

}  // namespace tessary

template <>
struct std::hash<tessary::NemotronVariant> {
  std::size_t operator()(const tessary::NemotronVariant& variant) const noexcept;
};
