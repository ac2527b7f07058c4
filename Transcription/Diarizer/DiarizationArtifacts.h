// The identity of the speaker-embedding model: a fingerprint of the model
// files on disk. Every voiceprint carries the identity it was computed under,
// and voices of different identities are never compared. A voiceprint is made
// through `voiceprint`, which fingerprints the files before the model loads
// and again afterwards, so it never claims files it was not loaded from.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/TaskContext.h"
#include "Transcription/Diarizer/DiarizationValues.h"

namespace tessary::DiarizationArtifacts {

// First part of every identity.
inline constexpr std::string_view pipelineVersion = "community-1.v1";

// The bundles of the segmentation, feature and speaker-embedding stages.
const std::vector<std::string>& defaultArtifacts();

// Task-local overrides; the application never binds them. A bound identity is
// returned instead of a computed one; a bound root is searched instead of the
// default folder (and the diarizer loads its model from it).
const TaskLocal<std::string>& identityOverride();
const TaskLocal<std::filesystem::path>& rootOverride();

struct Snapshot {
  std::string digest;  // 16 lower-case hex digits
  std::vector<std::string> artifacts;
  std::filesystem::path root;

  bool operator==(const Snapshot&) const = default;
};

// The bound root, else the speech toolkit's models folder / "speaker-diarization".
std::filesystem::path artifactRoot();

// The first 16 hex digits of a SHA-256 over each artifact's regular files
// (sorted by path): relative path bytes, then content. None when the list is
// empty or any artifact is missing, empty or unreadable.
std::optional<std::string> artifactDigest(const std::vector<std::string>& artifacts,
                                          const std::filesystem::path& root);

// `pipelineVersion` + "+" + digest.
std::string identityString(std::string_view digest);

std::optional<std::string> identity(const std::vector<std::string>& artifacts = defaultArtifacts());
std::optional<Snapshot> snapshot(const std::vector<std::string>& artifacts = defaultArtifacts());
// The identity when the snapshot's files (in the snapshot's own root) still
// have its digest.
std::optional<std::string> confirm(const Snapshot& snapshot);

// Loads a model between a fingerprint and its confirmation and extracts a
// vector with it. When the files are not there yet, one load is made first to
// bring them into place and its model is dropped. Errors of `load` and
// `extract` pass through; every file problem gives none.
template <class Model>
std::optional<Voiceprint> voiceprint(
    const std::vector<std::string>& artifacts, const std::function<Model()>& load,
    const std::function<std::optional<std::vector<float>>(Model&)>& extract) {
  auto taken = snapshot(artifacts);
  if (!taken) {
    (void)load();
    taken = snapshot(artifacts);
    if (!taken) return std::nullopt;
  }
  Model model = load();
  auto confirmed = confirm(*taken);
  if (!confirmed) return std::nullopt;
  auto vector = extract(model);
  if (!vector) return std::nullopt;
  return Voiceprint{std::move(*vector), std::move(*confirmed)};
}

}  // namespace tessary::DiarizationArtifacts
