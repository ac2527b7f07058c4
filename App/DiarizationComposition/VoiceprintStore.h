// The voices the user has taught the application: one speaker embedding per
// person, in "voiceprints.json" directly in the support folder. Each voice
// belongs to the embedding space of the model that made it; voices of
// different spaces are never compared or blended.
//
// No state in memory: every operation reads the file afresh and every change
// rewrites it whole, atomically, while holding an advisory lock on
// "voiceprints.json.lock" beside it, so that a headless verb and the running
// app can both change it without losing each other's work. A file that cannot
// be read is never overwritten. In messages the store is "enrolled voices".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/Shell/Rules/SidecarError.h"
#include "Core/Base/Date.h"
#include "Core/Files/FaultHook.h"
#include "Core/Json/Coding.h"

namespace tessary {

struct SpeakerProfile {
  std::string name;              // as first enrolled, trimmed
  std::vector<float> embedding;  // unit length when written by the store; 256 values
  Date updatedAt;                // when the voice was last learned
  std::string space;             // the embedding space of `embedding`

  bool operator==(const SpeakerProfile&) const = default;

  json::Json toJson() const;
  // "space" missing or null reads as the space of voices enrolled before it existed.
  static SpeakerProfile fromJson(const json::Decoder& decoder);
};

struct VoiceMatch {
  std::string name;
  float distance = 0;  // cosine distance, 1 - q·v

  bool operator==(const VoiceMatch&) const = default;
};

class VoiceprintStore {
 public:
  static constexpr const char* kFileName = "voiceprints.json";
  static constexpr const char* kLockFileName = "voiceprints.json.lock";
  static constexpr const char* kLabel = "enrolled voices";
  static constexpr const char* kLegacySpace = "wespeaker_v2";
  static constexpr float kMatchThreshold = 0.65f;
  static constexpr std::size_t kEmbeddingLength = 256;

  // The identity of the current speaker-embedding model, or none when it
  // cannot be worked out (the model files are missing).
  using IdentityProvider = std::function<std::optional<std::string>()>;

  // `faultHook` is called with "createDirectory", "read", "decode", "encode"
  // and "write" before those steps. In a test process a support folder inside
  // the real data stops the process at the first file operation.
  explicit VoiceprintStore(std::filesystem::path supportDirectory, IdentityProvider currentIdentity = {},
                           files::FaultHook faultHook = {});

  std::filesystem::path fileURL() const { return supportDirectory_ / kFileName; }
  std::filesystem::path lockFileURL() const { return supportDirectory_ / kLockFileName; }

  // The enrolled voices, or none when the file does not exist. Throws
  // `SidecarError::unreadable` when it cannot be read, is empty or does not decode.
  std::optional<std::vector<SpeakerProfile>> readProfiles() const;

  // The closest voice of `space` within the match threshold; an unreadable
  // file counts as no voices.
  std::optional<VoiceMatch> matchEnrolledVoice(const std::vector<float>& embedding,
                                               std::string_view space) const;
  // The same rule over a list already read.
  static std::optional<VoiceMatch> bestMatch(const std::vector<SpeakerProfile>& profiles,
                                             const std::vector<float>& embedding, std::string_view space);

  // Enrols or refreshes the voice. Empty names, generic "Speaker N" labels,
  // embeddings that are not 256 values long and an empty space are refused
  // silently. Throws `SidecarError` (unreadable, unwritable).
  void learnVoice(std::string_view name, const std::vector<float>& embedding, std::string_view space,
                  Date at);
  // Moves a voice to another name; when that name already has a voice, the
  // moved one is dropped. Throws `SidecarError`.
  void renameVoiceprint(std::string_view from, std::string_view to);
  // Removes every voice of that name, in any letter case; whether any was
  // removed. Throws `SidecarError`.
  bool removeVoiceprints(std::string_view name);

  // Lower-cased names of all voices, generic labels left out; none for an unreadable file.
  std::set<std::string> enrolledVoiceNames() const;
  // The same, only voices of the current model's space.
  std::set<std::string> recognisableVoiceNames() const;

  // Unit length; all-zero, empty or non-numeric vectors come back unchanged.
  static std::vector<float> normalizedEmbedding(std::vector<float> embedding);
  // 0.7 × stored + 0.3 × fresh, as long as the shorter of the two.
  static std::vector<float> blendedEmbedding(const std::vector<float>& stored,
                                             const std::vector<float>& fresh);
  // Whether the label is a placeholder "Speaker <digits>" (a regular-expression search).
  static bool isGenericLabel(std::string_view label);

 private:
  using Mutation = std::function<void(std::vector<SpeakerProfile>&)>;

  struct Read {
    std::optional<std::string> bytes;  // none: no file
    std::vector<SpeakerProfile> profiles;
  };
  // Throws `SidecarError::unreadable`.
  Read readFile() const;
  // Under the lock: reads, applies `mutate` and writes the result.
  void mutate(const Mutation& mutate);
  void guard() const;

  std::filesystem::path supportDirectory_;
  IdentityProvider currentIdentity_;
  files::FaultHook faultHook_;
};

namespace speakers {

// The side-file reader of the enrolled voices: the decoded list, or none when
// the file does not exist; `SidecarError::unreadable(label)` when it cannot be
// read, is empty or does not decode.
std::optional<std::vector<SpeakerProfile>> readSpeakerProfilesSidecar(std::string_view label,
                                                                      const std::filesystem::path& url,
                                                                      const files::FaultHook& hook = {});

}  // namespace speakers

}  // namespace tessary
