// The bookkeeping of the three library lists' reads: each read takes an
// epoch, only the newest read of a list may publish or change its state, and
// every current finish raises the generation that views watch.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessary::app {

enum class Library { transcripts, dictations, meetings };
std::string_view rawValue(Library library);

struct LibraryReadState {
  enum class Kind { notStarted, loading, loaded, failed };
  Kind kind = Kind::notStarted;
  std::string failure;  // for failed
  friend bool operator==(const LibraryReadState&, const LibraryReadState&) = default;
};

// A read that came back with another document than the one asked for.
class LibraryReadError : public std::runtime_error {
 public:
  LibraryReadError(std::string asked, std::string got)
      : std::runtime_error("document " + asked + " decoded as " + got) {}
};

class LibraryReads {
 public:
  // The new epoch; `stateChanged` tells whether the published state moved to loading.
  std::int64_t begin(Library library, bool* stateChanged = nullptr);
  // Whether `epoch` is still the newest read of the list.
  bool isCurrent(Library library, std::int64_t epoch) const;
  // Sets loaded or failed and raises the generation, only for the newest
  // read; answers whether it did.
  bool finish(Library library, std::int64_t epoch, std::optional<std::string> failure);

  LibraryReadState state(Library library) const;  // notStarted without an entry
  bool hasEntry(Library library) const { return reads_.contains(library); }
  std::int64_t generation() const { return generation_; }
  // The first failed read's sentence: transcripts, dictations, meetings.
  std::optional<std::string> firstFailure() const;

 private:
  std::map<Library, LibraryReadState> reads_;
  std::map<Library, std::int64_t> epoch_;
  std::int64_t generation_ = 0;
};

// Where a recording is shown.
struct RecordingLocation {
  enum class Kind { listed, unreadable, pending, absent };
  Kind kind = Kind::absent;
  Library library = Library::meetings;  // for listed
  std::string sentence;                 // for unreadable
};

// Looks only in lists whose read is loaded: meetings, dictations, transcripts.
RecordingLocation locateRecording(const LibraryReads& reads, const std::function<bool(Library)>& listHolds);

}  // namespace tessary::app
