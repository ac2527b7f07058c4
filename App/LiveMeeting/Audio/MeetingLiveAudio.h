// The one durable recording of the running meeting. The meeting transcriber
// opens it when capture starts and appends every chunk; the assistant reads
// counts and sample ranges while the meeting runs; the meeting's processing
// finalizes it into the document's WAV files. The spool itself lives under
// "meeting_sessions"/<session id>/ in the support folder (one ".f32" file of
// raw little-endian floats per channel) and survives a crash.
//
// One request at a time; safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Core/Domain/PCM.h"

namespace tessary::live {

class MeetingLiveAudio {
 public:
  struct FinalizeResult {
    std::map<ChunkSource, std::filesystem::path> produced;
    bool complete = false;
    std::optional<std::string> problem;

    bool operator==(const FinalizeResult&) const = default;
  };

  // The process's one holder, created empty on first use.
  static MeetingLiveAudio& shared();

  // Starts the durable recording of a new meeting. Never fails: when the spool
  // cannot be created the holder keeps only the document and remembers why
  // (`openFailure`). A recorder left from an earlier meeting is dropped
  // without being finalized.
  void open(const std::string& documentID);
  // Dropped when no recorder is open.
  void append(std::span<const float> samples, ChunkSource source);
  void flushPending();

  std::optional<std::string> sessionID() const;
  std::optional<std::string> documentID() const;
  bool hasRecorder() const;
  // Why the last open made no recording; none when it did (or nothing was opened).
  std::optional<std::string> openFailure() const;
  // Failed spool writes of the open recorder; 0 without one.
  std::int64_t failedWrites() const;

  // "meeting_sessions"/<session>/<channel>.f32; none without a session.
  std::optional<std::filesystem::path> spoolURL(ChunkSource channel) const;
  // Samples on disk (file size / 4); falls back to the recorder, which writes
  // out what it holds first, when the file has less than one sample.
  std::int64_t recordedSamples(ChunkSource channel) const;
  // The samples [from, to) recorded so far: read straight from the spool file,
  // else from the recorder; never fails.
  std::vector<float> samples(ChunkSource channel, std::int64_t from, std::int64_t to) const;

  // Writes the document's WAV files and, when complete, removes the spool.
  // Always removes the document's running transcript first.
  FinalizeResult finalize(const std::string& documentID);

  // Lets go of the recorder, the session and the document.
  void forget();

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<capture::MeetingAudioRecorder> recorder_;
  std::optional<std::string> sessionID_;
  std::optional<std::string> documentID_;
  std::optional<std::string> openFailure_;
};

// "the others, you recording could not be saved — <first failure>", or "the
// replay file could not be written"; none for a complete outcome.
std::optional<std::string> finalizeProblem(const capture::SpoolFinalizeOutcome& outcome);

}  // namespace tessary::live
