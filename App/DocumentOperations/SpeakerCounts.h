// Pinned speaker counts: "speaker_counts.json" in the support folder, a
// recording id -> the number of speakers identification must find.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "App/DiarizationComposition/SpeakerOutcomes.h"
#include "Core/Files/FaultHook.h"

namespace tessary::docops {

using SpeakerCountMap = std::map<std::string, int>;

inline constexpr const char* kSpeakerCountNotSaved = "The speaker count couldn’t be saved, so it wasn’t applied.";

std::filesystem::path speakerCountsURL();
// The pins; a missing, unreadable or malformed file reads as none.
SpeakerCountMap loadSpeakerCounts();
// Writes the whole map atomically; an unreadable file is moved aside first
// (logged) so pins it may hold are not lost. Throws the write's error.
void writeSpeakerCounts(const SpeakerCountMap& counts);
// Removes one pin from the file (read back by the caller); errors are ignored.
void removeSpeakerCount(const std::string& docID);

// Sets (or with none clears) the pin in `counts` and the file; a failed
// write puts `counts` back and answers writeFailed. Then identifies the
// speakers again through `identify` with the new count.
DiarizationOutcome setPinnedSpeakerCount(SpeakerCountMap& counts, std::optional<int> count, const std::string& docID,
                                         const std::function<DiarizationOutcome(std::optional<int>)>& identify);

// Tests make the write fail with this ("write").
void setSpeakerCountsFaultHook(files::FaultHook hook);

}  // namespace tessary::docops
