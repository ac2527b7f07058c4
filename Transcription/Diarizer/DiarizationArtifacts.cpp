#include "Transcription/Diarizer/DiarizationArtifacts.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>

#include "Core/Files/AtomicFile.h"
#include "Transcription/Toolkit/SpeechToolkit.h"
#include "Transcription/Transcribers/SpeechModelAssets.h"

namespace tessary::DiarizationArtifacts {

namespace fs = std::filesystem;

namespace {

// The regular files below `folder` (links and folders left out); none when
// the folder cannot be walked.
std::optional<std::vector<std::string>> regularFilesBelow(const fs::path& folder) {
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> found;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) return std::nullopt;
    std::error_code typeError;
    const auto status = it->symlink_status(typeError);
    if (!typeError && fs::is_regular_file(status)) found.push_back(it->path().string());
  }
  if (error) return std::nullopt;
  return found;
}

void eraseAll(std::string& text, const std::string& part) {
  if (part.empty()) return;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
}

// The root's path text without trailing separators, so that deleting it
// leaves a relative path that starts with "/".
std::string rootText(const fs::path& root) {
  std::string text = root.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

const std::vector<std::string>& defaultArtifacts() {
  static const std::vector<std::string> artifacts = {"Segmentation.mlmodelc", "FBank.mlmodelc",
                                                     "Embedding.mlmodelc"};
  return artifacts;
}

const TaskLocal<std::string>& identityOverride() {
  static const TaskLocal<std::string> local;
  return local;
}

const TaskLocal<fs::path>& rootOverride() {
  static const TaskLocal<fs::path> local;
  return local;
}

fs::path artifactRoot() {
  if (auto bound = rootOverride().get()) return *bound;
  return speechkit::SpeechToolkit::shared()->defaultModelsRoot() / DiarizationAssets::folderName;
}

std::optional<std::string> artifactDigest(const std::vector<std::string>& artifacts, const fs::path& root) {
  if (artifacts.empty()) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  const std::string rootPath = rootText(root);

  for (const std::string& name : artifacts) {
    auto files = regularFilesBelow(root / name);
    if (!files || files->empty()) return std::nullopt;
    std::sort(files->begin(), files->end());  // byte order is code-point order in UTF-8
    for (const std::string& file : *files) {
      std::string contents;
      try {
        contents = files::readFile(file);
      } catch (const std::exception&) {
        return std::nullopt;
      }
      std::string relative = file;
      eraseAll(relative, rootPath);
      if (EVP_DigestUpdate(context.get(), relative.data(), relative.size()) != 1 ||
          EVP_DigestUpdate(context.get(), contents.data(), contents.size()) != 1) {
        return std::nullopt;
      }
    }
  }

  std::array<unsigned char, EVP_MAX_MD_SIZE> hash{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), hash.data(), &length) != 1 || length < 8) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest;
  for (std::size_t i = 0; i < 8; ++i) {
    digest.push_back(kHex[hash[i] >> 4]);
    digest.push_back(kHex[hash[i] & 0xF]);
  }
  return digest;
}

std::string identityString(std::string_view digest) {
  return std::string(pipelineVersion) + "+" + std::string(digest);
}

std::optional<std::string> identity(const std::vector<std::string>& artifacts) {
  if (auto bound = identityOverride().get()) return bound;
  auto digest = artifactDigest(artifacts, artifactRoot());
  if (!digest) return std::nullopt;
  return identityString(*digest);
}

std::optional<Snapshot> snapshot(const std::vector<std::string>& artifacts) {
  fs::path root = artifactRoot();
  auto digest = artifactDigest(artifacts, root);
  if (!digest) return std::nullopt;
  return Snapshot{std::move(*digest), artifacts, std::move(root)};
}

std::optional<std::string> confirm(const Snapshot& snapshot) {
  auto digest = artifactDigest(snapshot.artifacts, snapshot.root);
  if (!digest || *digest != snapshot.digest) return std::nullopt;
  if (auto bound = identityOverride().get()) return bound;
  return identityString(*digest);
}

}  // namespace tessary::DiarizationArtifacts
