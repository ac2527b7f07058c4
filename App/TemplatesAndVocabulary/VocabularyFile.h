// The user's vocabulary as saved in "vocabulary.json" in the support folder:
// a JSON array of {"say": …, "mean": …} records. Work that transcribes
// outside the application model takes a snapshot of it when it starts.
#pragma once

#include <filesystem>

#include "Modes/Vocabulary/Vocabulary.h"

namespace tessary::vocabulary {

// The rules of the file in file order (a missing file gives an available
// snapshot without rules), or the unavailable snapshot when the file cannot
// be read, is empty or does not decode. Never fails; any thread.
VocabularySnapshot currentVocabularySnapshot();
VocabularySnapshot vocabularySnapshot(const std::filesystem::path& file);

}  // namespace tessary::vocabulary
