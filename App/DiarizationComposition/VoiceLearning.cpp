// Learning what one speaker of a recording sounds like, under a person's
// name, so that later recordings can name them.
#include <cmath>
#include <exception>

#include "App/DiarizationComposition/SpeakerOperations.h"
#include "Core/Runtime/Clock.h"
#include "Core/Text/Text.h"
#include "Diarization/Service/DiarizationService.h"

namespace tessary {

VoiceEnrolment SpeakerOperations::enrolSpeakerVoice(const DocumentID& documentID, const std::string& speaker,
                                                    const std::string& givenName) {
  const std::string name = text::trimmingWhitespace(givenName);
  if (name.empty()) return VoiceEnrolment::skipped("A voice needs a name to be learned under.");
  if (VoiceprintStore::isGenericLabel(name)) {
    return VoiceEnrolment::skipped("“" + name +
                                   "” is a placeholder label, not a person, so no voice was learned.");
  }

  const auto audio = savedAudio(documentID);
  if (!audio) {
    return VoiceEnrolment::failed("This recording has no saved audio, so " + name +
                                  "’s voice couldn’t be learned.");
  }
  const std::uint64_t erasure = erasureGeneration();
  PCMBuffer pcm;
  try {
    pcm = decode(*audio);
  } catch (const std::exception&) {
    return VoiceEnrolment::failed("This recording’s audio couldn’t be read, so " + name +
                                  "’s voice couldn’t be learned.");
  }

  std::optional<LoadedTranscript> transcript;
  try {
    transcript = loadSpeakerTranscript(documentID);
  } catch (const std::exception&) {
    return VoiceEnrolment::failed("This transcript couldn’t be read, so " + name +
                                  "’s voice couldn’t be learned.");
  }

  const std::vector<float> excerpt = speakerAudioExcerpt(speaker, transcript->segments, pcm.samples);
  if (excerpt.size() < kMinimumSamples) {
    return VoiceEnrolment::failed("There is less than a second of " + name +
                                  " speaking here — too little to learn their voice.");
  }

  std::optional<Voiceprint> voiceprint;
  try {
    voiceprint = diarization().embedding(excerpt);
  } catch (const std::exception& error) {
    return VoiceEnrolment::failed(name + "’s voice couldn’t be analysed: " + error.what());
  }
  if (!voiceprint) {
    return VoiceEnrolment::failed("Voice recognition isn’t available right now, so " + name +
                                  "’s voice wasn’t learned.");
  }

  // A voice computed from audio that was deleted meanwhile must not be stored.
  if (erasureGeneration() != erasure) {
    return VoiceEnrolment::skipped("Your data was deleted while " + name +
                                   "’s voice was being analysed, so it was not saved.");
  }

  const auto storeUnreadable = [&] {
    return VoiceEnrolment::failed(name +
                                  "’s voice couldn’t be saved because your enrolled voices couldn’t be read. "
                                  "Nothing was changed.");
  };
  const Date now = Clock::current()->wallNow();
  try {
    voiceprints_.learnVoice(name, voiceprint->vector, voiceprint->identity, now);
  } catch (const SidecarError& error) {
    // A failed write is a lost voice, not an unreadable store: step past to
    // the confirmation, which reports it as not saved.
    if (error.kind() != SidecarError::Case::unwritable) return storeUnreadable();
  } catch (const std::exception&) {
    return storeUnreadable();
  }

  // The store declines some voices without an error (wrong length, empty
  // space); only a record stamped with our time shows the voice was kept.
  std::optional<std::vector<SpeakerProfile>> stored;
  try {
    stored = voiceprints_.readProfiles();
  } catch (const SidecarError&) {
  }
  if (stored) {
    for (const SpeakerProfile& profile : *stored) {
      if (!text::equalsCaseInsensitive(profile.name, name)) continue;
      if (std::abs(profile.updatedAt.secondsSince(now)) < 0.001) return VoiceEnrolment::learned();
      break;
    }
  }
  return VoiceEnrolment::failed(
      name + "’s voice couldn’t be saved, so they won’t be recognized automatically next time.");
}

}  // namespace tessary
