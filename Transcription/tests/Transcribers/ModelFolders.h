// Builds speech model folders on disk for the readiness and download tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "Transcription/Transcribers/SpeechModelAssets.h"

namespace tessary::testing {

inline void writeFile(const std::filesystem::path& path, const std::string& content = "x") {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A compiled model bundle; its program names a weight file when `weights`.
inline void makeBundle(const std::filesystem::path& bundle, bool weights = false) {
  writeFile(bundle / "coremldata.bin");
  writeFile(bundle / "model.mil", weights ? "program uses weights/weight.bin" : "program");
  if (weights) writeFile(bundle / "weights" / "weight.bin");
}

inline void makeCompleteVariant(const std::filesystem::path& folder) {
  writeFile(folder / "metadata.json");
  writeFile(folder / "tokenizer.json");
  makeBundle(folder / "encoder.mlmodelc", true);
  makeBundle(folder / "decoder_joint.mlmodelc");
}

inline void makeCompleteUnified(const std::filesystem::path& folder) {
  for (const std::string& entry : UnifiedSpeechAssets::requiredEntries) {
    if (entry.ends_with(".mlmodelc")) {
      makeBundle(folder / entry, true);
    } else {
      writeFile(folder / entry);
    }
  }
}

}  // namespace tessary::testing
