// The installed PocketSphinx models: which folder serves a language, whether
// its files are in place, and loaded decoders lent out one caller at a time.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/AssetReadiness.h"
#include "Transcription/Toolkit/PocketSphinxDecoder.h"

namespace tessary::speechkit {

class PocketSphinxModels {
 public:
  explicit PocketSphinxModels(std::filesystem::path modelsFolder) : modelsFolder_(std::move(modelsFolder)) {}

  const std::filesystem::path& modelsFolder() const { return modelsFolder_; }

  // The model folder that serves the code; none when no model is installed
  // for its language.
  std::optional<std::filesystem::path> folderFor(std::string_view languageCode) const;

  // Ready with the folder, partial with the missing files ("en-us/mdef",
  // "en-us.lm.bin", ...), or missing when no model serves the language.
  AssetReadiness readiness(std::string_view languageCode) const;
  static AssetReadiness folderReadiness(const std::filesystem::path& folder);

  // The model folders in place, sorted by name.
  std::vector<std::filesystem::path> readyFolders() const;

 private:
  std::filesystem::path modelsFolder_;
};

// Loaded decoders kept for reuse, so that recognisers made per call do not
// load the model each time. A borrowed decoder goes back when the last
// holder lets go.
class PocketSphinxDecoderPool : public std::enable_shared_from_this<PocketSphinxDecoderPool> {
 public:
  static std::shared_ptr<PocketSphinxDecoderPool> make() {
    return std::shared_ptr<PocketSphinxDecoderPool>(new PocketSphinxDecoderPool());
  }

  std::shared_ptr<PocketSphinxDecoder> borrow(const std::filesystem::path& folder);

 private:
  PocketSphinxDecoderPool() = default;
  void giveBack(std::unique_ptr<PocketSphinxDecoder> decoder);

  std::mutex mutex_;
  std::map<std::filesystem::path, std::vector<std::unique_ptr<PocketSphinxDecoder>>> idle_;
};

}  // namespace tessary::speechkit
