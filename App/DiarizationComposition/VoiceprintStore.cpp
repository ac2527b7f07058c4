#include "App/DiarizationComposition/VoiceprintStore.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "App/DiarizationComposition/AdvisoryFileLock.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/TestProcessGuard.h"
#include "Core/Json/Encoder.h"
#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"

namespace tessary {

namespace {

const text::Regex& genericLabelPattern() {
  static const text::Regex pattern("^Speaker \\d+$");
  return pattern;
}

// How often a change is re-applied when the file was replaced, without the
// lock, between our read and our write.
constexpr int kMaxAttempts = 3;

struct ParsedFile {
  std::optional<std::string> bytes;
  std::optional<std::vector<SpeakerProfile>> profiles;
};

ParsedFile parseSidecar(std::string_view label, const std::filesystem::path& url,
                        const files::FaultHook& hook) {
  files::runFaultHook(hook, "read", url);
  std::string bytes;
  try {
    bytes = files::readFile(url);
  } catch (const std::filesystem::filesystem_error& error) {
    // Only a file that is not there reads as no voices; any other failure
    // (no permission, a folder in its place) must not look like an empty list.
    if (error.code() == std::errc::no_such_file_or_directory) return {};
    throw SidecarError::unreadable(std::string(label));
  }
  if (bytes.empty()) throw SidecarError::unreadable(std::string(label));
  files::runFaultHook(hook, "decode", url);
  try {
    return {bytes, json::decodeText<std::vector<SpeakerProfile>>(bytes)};
  } catch (const json::DecodingError&) {
    throw SidecarError::unreadable(std::string(label));
  }
}

}  // namespace

json::Json SpeakerProfile::toJson() const {
  return json::ObjectEncoder()
      .put("name", name)
      .put("embedding", embedding)
      .put("updatedAt", updatedAt)
      .put("space", space)
      .finish();
}

SpeakerProfile SpeakerProfile::fromJson(const json::Decoder& d) {
  return SpeakerProfile{
      .name = d.get<std::string>("name"),
      .embedding = d.get<std::vector<float>>("embedding"),
      .updatedAt = d.get<Date>("updatedAt"),
      .space = d.getOptional<std::string>("space").value_or(VoiceprintStore::kLegacySpace),
  };
}

namespace speakers {

std::optional<std::vector<SpeakerProfile>> readSpeakerProfilesSidecar(std::string_view label,
                                                                      const std::filesystem::path& url,
                                                                      const files::FaultHook& hook) {
  return parseSidecar(label, url, hook).profiles;
}

}  // namespace speakers

VoiceprintStore::VoiceprintStore(std::filesystem::path supportDirectory, IdentityProvider currentIdentity,
                                 files::FaultHook faultHook)
    : supportDirectory_(std::move(supportDirectory)),
      currentIdentity_(std::move(currentIdentity)),
      faultHook_(std::move(faultHook)) {}

void VoiceprintStore::guard() const {
  files::guardAgainstProductionData(supportDirectory_, "VoiceprintStore");
}

std::optional<std::vector<SpeakerProfile>> VoiceprintStore::readProfiles() const {
  guard();
  return speakers::readSpeakerProfilesSidecar(kLabel, fileURL(), faultHook_);
}

VoiceprintStore::Read VoiceprintStore::readFile() const {
  ParsedFile parsed = parseSidecar(kLabel, fileURL(), faultHook_);
  return Read{std::move(parsed.bytes), parsed.profiles.value_or(std::vector<SpeakerProfile>{})};
}

// MARK: Vectors

std::vector<float> VoiceprintStore::normalizedEmbedding(std::vector<float> embedding) {
  float sum = 0;
  for (float value : embedding) sum += value * value;
  if (!(sum > 0)) return embedding;  // also false for NaN
  const float norm = std::sqrt(sum);
  for (float& value : embedding) value /= norm;
  return embedding;
}

std::vector<float> VoiceprintStore::blendedEmbedding(const std::vector<float>& stored,
                                                     const std::vector<float>& fresh) {
  const std::size_t count = std::min(stored.size(), fresh.size());
  std::vector<float> blended(count);
  for (std::size_t i = 0; i < count; ++i) blended[i] = 0.7f * stored[i] + 0.3f * fresh[i];
  return blended;
}

bool VoiceprintStore::isGenericLabel(std::string_view label) {
  return genericLabelPattern().matchesAnywhere(label);
}

// MARK: Matching

std::optional<VoiceMatch> VoiceprintStore::bestMatch(const std::vector<SpeakerProfile>& profiles,
                                                     const std::vector<float>& embedding,
                                                     std::string_view space) {
  const std::vector<float> query = normalizedEmbedding(embedding);
  if (query.empty()) return std::nullopt;
  std::optional<VoiceMatch> best;
  for (const SpeakerProfile& profile : profiles) {
    if (profile.space != space || profile.embedding.size() != query.size()) continue;
    float dot = 0;
    for (std::size_t i = 0; i < query.size(); ++i) dot += query[i] * profile.embedding[i];
    const float distance = 1 - dot;
    if (!(distance <= kMatchThreshold)) continue;  // NaN never matches
    if (!best || distance < best->distance) best = VoiceMatch{profile.name, distance};
  }
  return best;
}

std::optional<VoiceMatch> VoiceprintStore::matchEnrolledVoice(const std::vector<float>& embedding,
                                                              std::string_view space) const {
  std::vector<SpeakerProfile> profiles;
  try {
    profiles = readProfiles().value_or(std::vector<SpeakerProfile>{});
  } catch (const SidecarError&) {
    return std::nullopt;
  }
  return bestMatch(profiles, embedding, space);
}

// MARK: Changes

void VoiceprintStore::mutate(const Mutation& change) {
  guard();
  const std::filesystem::path url = fileURL();
  try {
    files::createDirectories(supportDirectory_, faultHook_);
  } catch (const std::filesystem::filesystem_error& error) {
    throw SidecarError::unwritable(kLabel, error.code().message());
  }
  std::optional<speakers::AdvisoryFileLock> lock;
  try {
    lock.emplace(lockFileURL());
  } catch (const std::filesystem::filesystem_error& error) {
    throw SidecarError::unwritable(kLabel, error.code().message());
  }

  Read read = readFile();
  for (int attempt = 1;; ++attempt) {
    std::vector<SpeakerProfile> profiles = read.profiles;
    change(profiles);

    files::runFaultHook(faultHook_, "encode", url);
    std::string bytes;
    try {
      bytes = json::encodeText(profiles);
    } catch (const json::EncodingError& error) {
      throw SidecarError::unwritable(kLabel, error.what());
    }

    // A writer that ignores the lock may have replaced the file meanwhile:
    // never overwrite a file we did not read, least of all one we cannot.
    Read current;
    try {
      current = readFile();
    } catch (const SidecarError&) {
      throw SidecarError::wouldOverwriteUnreadable(kLabel);
    }
    if (current.bytes != read.bytes) {
      if (attempt >= kMaxAttempts) {
        throw SidecarError::unwritable(kLabel, "the file kept changing while it was being saved");
      }
      read = std::move(current);
      continue;
    }

    try {
      files::writeFileAtomically(url, bytes, faultHook_);
    } catch (const std::filesystem::filesystem_error& error) {
      throw SidecarError::unwritable(kLabel, error.code().message());
    }
    return;
  }
}

void VoiceprintStore::learnVoice(std::string_view name, const std::vector<float>& embedding,
                                 std::string_view space, Date at) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(name);
  if (trimmed.empty() || isGenericLabel(trimmed)) return;
  if (embedding.size() != kEmbeddingLength || space.empty()) return;

  mutate([&](std::vector<SpeakerProfile>& profiles) {
    for (SpeakerProfile& profile : profiles) {
      if (!text::equalsCaseInsensitive(profile.name, trimmed)) continue;
      if (profile.space == space && profile.embedding.size() == kEmbeddingLength) {
        profile.embedding = normalizedEmbedding(blendedEmbedding(profile.embedding, embedding));
      } else {
        // Another space (or a damaged vector): the old voice cannot be blended.
        profile.embedding = normalizedEmbedding(embedding);
        profile.space = std::string(space);
      }
      profile.updatedAt = at;
      return;
    }
    profiles.push_back(SpeakerProfile{trimmed, normalizedEmbedding(embedding), at, std::string(space)});
  });
}

void VoiceprintStore::renameVoiceprint(std::string_view from, std::string_view to) {
  const std::string oldName = text::trimmingWhitespaceAndNewlines(from);
  const std::string newName = text::trimmingWhitespaceAndNewlines(to);
  if (oldName.empty() || newName.empty() || text::equalsCaseInsensitive(oldName, newName)) return;

  mutate([&](std::vector<SpeakerProfile>& profiles) {
    auto found = std::find_if(profiles.begin(), profiles.end(), [&](const SpeakerProfile& profile) {
      return text::equalsCaseInsensitive(profile.name, oldName);
    });
    if (found == profiles.end()) return;
    SpeakerProfile moved = std::move(*found);
    profiles.erase(found);
    const bool taken = std::any_of(profiles.begin(), profiles.end(), [&](const SpeakerProfile& profile) {
      return text::equalsCaseInsensitive(profile.name, newName);
    });
    if (taken) return;  // the voice already enrolled under the new name stays
    moved.name = newName;
    profiles.push_back(std::move(moved));
  });
}

bool VoiceprintStore::removeVoiceprints(std::string_view name) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(name);
  if (trimmed.empty()) return false;
  bool removed = false;
  mutate([&](std::vector<SpeakerProfile>& profiles) {
    const std::size_t before = profiles.size();
    std::erase_if(profiles, [&](const SpeakerProfile& profile) {
      return text::equalsCaseInsensitive(profile.name, trimmed);
    });
    removed = profiles.size() < before;
  });
  return removed;
}

// MARK: Names

namespace {

std::set<std::string> lowercasedNames(const std::vector<SpeakerProfile>& profiles,
                                      const std::optional<std::string>& space) {
  std::set<std::string> names;
  for (const SpeakerProfile& profile : profiles) {
    if (space && profile.space != *space) continue;
    if (VoiceprintStore::isGenericLabel(profile.name)) continue;
    names.insert(text::lowercased(profile.name));
  }
  return names;
}

}  // namespace

std::set<std::string> VoiceprintStore::enrolledVoiceNames() const {
  try {
    return lowercasedNames(readProfiles().value_or(std::vector<SpeakerProfile>{}), std::nullopt);
  } catch (const SidecarError&) {
    return {};
  }
}

std::set<std::string> VoiceprintStore::recognisableVoiceNames() const {
  const std::optional<std::string> identity = currentIdentity_ ? currentIdentity_() : std::nullopt;
  if (!identity) return {};
  try {
    return lowercasedNames(readProfiles().value_or(std::vector<SpeakerProfile>{}), identity);
  } catch (const SidecarError&) {
    return {};
  }
}

}  // namespace tessary
