#include "App/AppModel/Model/LibraryReads.h"

namespace tessary::app {

std::string_view rawValue(Library library) {
  switch (library) {
    case Library::transcripts: return "transcripts";
    case Library::dictations: return "dictations";
    case Library::meetings: return "meetings";
  }
  return {};
}

std::int64_t LibraryReads::begin(Library library, bool* stateChanged) {
  const std::int64_t epoch = (epoch_.contains(library) ? epoch_[library] : 0) + 1;
  epoch_[library] = epoch;
  const bool alreadyLoading = state(library).kind == LibraryReadState::Kind::loading;
  if (!alreadyLoading) reads_[library] = LibraryReadState{LibraryReadState::Kind::loading, {}};
  if (stateChanged) *stateChanged = !alreadyLoading;
  return epoch;
}

bool LibraryReads::isCurrent(Library library, std::int64_t epoch) const {
  const auto it = epoch_.find(library);
  return it != epoch_.end() && it->second == epoch;
}

bool LibraryReads::finish(Library library, std::int64_t epoch, std::optional<std::string> failure) {
  if (!isCurrent(library, epoch)) return false;
  reads_[library] = failure ? LibraryReadState{LibraryReadState::Kind::failed, std::move(*failure)}
                            : LibraryReadState{LibraryReadState::Kind::loaded, {}};
  ++generation_;
  return true;
}

LibraryReadState LibraryReads::state(Library library) const {
  const auto it = reads_.find(library);
  return it == reads_.end() ? LibraryReadState{} : it->second;
}

std::optional<std::string> LibraryReads::firstFailure() const {
  for (Library l : {Library::transcripts, Library::dictations, Library::meetings}) {
    const auto s = state(l);
    if (s.kind == LibraryReadState::Kind::failed) return s.failure;
  }
  return std::nullopt;
}


RecordingLocation locateRecording(const LibraryReads& reads, const std::function<bool(Library)>& listHolds) {
  using K = LibraryReadState::Kind;
  for (Library l : {Library::meetings, Library::dictations, Library::transcripts})
    if (reads.state(l).kind == K::loaded && listHolds(l)) return {RecordingLocation::Kind::listed, l, {}};
  if (auto failure = reads.firstFailure()) return {RecordingLocation::Kind::unreadable, Library::meetings, *failure};
  for (Library l : {Library::transcripts, Library::dictations, Library::meetings})
    if (reads.state(l).kind != K::loaded) return {RecordingLocation::Kind::pending, Library::meetings, {}};
  return {RecordingLocation::Kind::absent, Library::meetings, {}};
}

}  // namespace tessary::app
