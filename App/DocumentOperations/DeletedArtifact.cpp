#include "App/DocumentOperations/DeletedArtifact.h"

#include <algorithm>

namespace tessary::docops {

std::string_view phrase(DeletedArtifact artifact) {
  switch (artifact) {
    case DeletedArtifact::memory: return "the notes and action items taken from it";
    case DeletedArtifact::transcript: return "the transcript and summary files";
    case DeletedArtifact::recording: return "the recording";
    case DeletedArtifact::prep: return "the meeting prep notes";
    case DeletedArtifact::title: return "the name you gave it";
    case DeletedArtifact::speakers: return "the pinned speaker count";
    case DeletedArtifact::job: return "its processing record";
    case DeletedArtifact::workingAudio: return "the in-progress recording files";
  }
  return {};
}

std::vector<DeletedArtifact> sortedByPhrase(const std::vector<DeletedArtifact>& artifacts) {
  std::set<DeletedArtifact> unique(artifacts.begin(), artifacts.end());
  std::vector<DeletedArtifact> sorted(unique.begin(), unique.end());
  std::sort(sorted.begin(), sorted.end(), [](DeletedArtifact a, DeletedArtifact b) { return phrase(a) < phrase(b); });
  return sorted;
}

std::string phrases(const std::vector<DeletedArtifact>& artifacts) {
  std::string out;
  for (auto artifact : artifacts) {
    if (!out.empty()) out += ", ";
    out += phrase(artifact);
  }
  return out;
}

std::string leftBehindAtStartText(const std::vector<DeletedArtifact>& artifacts) {
  return "A recording you deleted earlier left data behind that still cannot be removed: " +
         phrases(sortedByPhrase(artifacts)) + ".";
}

}  // namespace tessary::docops
