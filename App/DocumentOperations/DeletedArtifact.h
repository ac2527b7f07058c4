// What a deleted recording can leave behind outside its index rows, named by
// the phrase the user sees.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::docops {

enum class DeletedArtifact { memory, transcript, recording, prep, title, speakers, job, workingAudio };

std::string_view phrase(DeletedArtifact artifact);
// Each artifact once, in plain order of its phrase.
std::vector<DeletedArtifact> sortedByPhrase(const std::vector<DeletedArtifact>& artifacts);
// The phrases joined with ", ".
std::string phrases(const std::vector<DeletedArtifact>& artifacts);

// "A recording you deleted earlier left data behind that still cannot be removed: …."
std::string leftBehindAtStartText(const std::vector<DeletedArtifact>& artifacts);

}  // namespace tessary::docops
