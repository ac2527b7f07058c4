// The crash-safe spool of a running meeting's audio. Each session has a folder
// <root>/<session id>/ holding "session.json" (the descriptor) and one raw
// float32 file per channel that received samples ("you.f32", "others.f32",
// "mixed.f32"). Samples are buffered per channel and appended to the channel's
// file once 16000 of them wait, so a crash loses at most about a second per
// channel. A background thread flushes the written samples to the storage
// device every few seconds, so a power cut loses at most that much more.
// Audio lost to failed writes is tallied per channel (and kept beside the
// spool in "dropped.json"). Finalizing turns the spool into 16-bit WAV files
// and mixes "you" and "others" into one; sessions never finalized are found
// again afterwards and converted without a recorder.
//
// A recorder is a serialised service object: every operation is one request,
// callers wait, and it is safe to call from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Capture/Spool/ChannelSpoolFile.h"
#include "Capture/Spool/RecorderError.h"
#include "Capture/Spool/SpoolConversion.h"
#include "Capture/Spool/SpoolFinalizeOutcome.h"
#include "Capture/Spool/SpoolLosses.h"
#include "Capture/Spool/SpoolSession.h"
#include "Capture/Spool/SpoolSyncer.h"
#include "Core/Base/Date.h"
#include "Core/Domain/PCM.h"
#include "Core/Files/FaultHook.h"
#include "Core/Runtime/Serialized.h"

namespace tessary::capture {

class MeetingAudioRecorder {
 public:
  using Session = SpoolSession;
  using FinalizeOutcome = SpoolFinalizeOutcome;
  using ReadFaultInjector = spool::ReadFaultInjector;
  // Where each channel's WAV file goes.
  using Destination = std::function<std::filesystem::path(ChunkSource)>;

  // The first failed channel write of a recording, told to the owner.
  struct WriteFailure {
    ChunkSource channel;
    std::string error;
  };
  using WriteFailureHandler = std::function<void(const WriteFailure&)>;

  // Samples of one channel waiting in memory before they are written out.
  static constexpr std::int64_t kFlushThreshold = 16000;
  // How often written samples are flushed to the storage device: this much
  // time, or this much audio written, whichever comes first.
  static constexpr std::chrono::milliseconds kSyncInterval{5000};

  // Creates the session folder (with missing parents; an existing one is
  // accepted) and writes the descriptor. Throws TessaryError::invalidInput
  // for an id that cannot name a folder or a sample rate below 1,
  // RecorderError::couldNotCreateDirectory, or the error of encoding or
  // writing the descriptor; a session folder this call created is then
  // removed again when it is empty. No channel file is created here. A
  // `syncInterval` of zero turns the background flushing off (finalizing and
  // closing still flush).
  MeetingAudioRecorder(std::filesystem::path root, std::string documentID, std::int64_t sampleRate,
                       Date startedAt, std::string id,
                       std::chrono::milliseconds syncInterval = kSyncInterval);
  // Stops the background flushing and closes the channel files; samples still
  // pending are lost.
  ~MeetingAudioRecorder();
  MeetingAudioRecorder(const MeetingAudioRecorder&) = delete;
  MeetingAudioRecorder& operator=(const MeetingAudioRecorder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The descriptor as created; never carries finalizedAt or resolvedAt.
  const Session& session() const { return session_; }
  std::filesystem::path sessionFolder() const;
  // <root>/<id>/<raw value>.f32
  std::filesystem::path channelURL(ChunkSource channel) const;

  // Called, on the appending thread and outside the recorder's lock, with the
  // recording's first failed channel write. Set it before appending.
  void setWriteFailureHandler(WriteFailureHandler handler);

  // Buffers samples; a channel with 16000 or more waiting is written out at
  // once, all of them in one piece. Never fails: a failed write drops that
  // piece, counts in `failedWrites()` and in the channel's dropped audio, and
  // its span is written as silence before the channel's next successful
  // write, so the channels stay aligned. The recording's first failure also
  // goes to the write failure handler.
  void append(std::span<const float> samples, ChunkSource source);
  // Writes out the pending samples of every channel. Never fails.
  void flushPending();
  // Samples held in memory over all channels.
  std::int64_t bufferedSampleCount();
  // Failed channel writes so far, each failed flush counting once.
  std::int64_t failedWrites();
  // Audio lost to failed writes so far, per channel that lost any.
  std::map<ChunkSource, DroppedAudio> droppedAudio();
  // Background and closing flushes to the storage device done so far.
  std::int64_t completedSyncs() const { return completedSyncs_.load(); }
  // Seconds of a channel: samples written to its file (silence for lost spans
  // included, once written) plus samples pending, over the session's rate.
  double duration(ChunkSource channel);
  // Writes out the channel's pending samples and returns all samples of its
  // file; empty when the file cannot be read.
  std::vector<float> samples(ChunkSource channel);
  // Writes out the pending samples, flushes them to the storage device and
  // closes the channel files; the session stays interrupted. Appending
  // afterwards opens the files again.
  void closeWithoutFinalizing();

  // Writes out, flushes and closes every channel, converts each channel that
  // received samples to `into(channel)` and, when `mixedTo` is given and no
  // "mixed" channel was recorded, mixes "you" and "others" into it. Audio
  // that failed to reach the spool is silence in the WAV files, including at
  // the end, so each channel keeps the length of the audio it received and
  // the channels stay aligned to the end. The outcome names the dropped audio
  // and is then not complete. A failure of one output does not
  // stop the others. When every output was written the stored descriptor gets
  // `finalizedAt`. Throws RecorderError::nothingRecorded when no channel
  // received a sample, or the error of writing the finalized descriptor.
  FinalizeOutcome finalize(const Destination& into, const std::optional<std::filesystem::path>& mixedTo);

  // The sessions under `root` whose descriptors carry neither date, oldest
  // start first. Folders whose descriptor is unreadable, or names an id other
  // than the folder's own name, are skipped. Never fails.
  static std::vector<Session> interruptedSessions(const std::filesystem::path& root);
  // Converts the channel files of a session whose recorder is gone, as
  // `finalize` does but without padding, and without writing the descriptor;
  // the dropped audio stored beside the spool is named in the outcome. A
  // session without samples is resolved and gives an outcome marked `empty`
  // (not complete, nothing failed). Never fails: an id that cannot name a
  // folder gives an outcome with only `firstFailure` set.
  static FinalizeOutcome finalizeInterrupted(const Session& session, const std::filesystem::path& root,
                                             const Destination& destination,
                                             const std::optional<std::filesystem::path>& mixedTo);
  // Stores the session with `resolvedAt` set to now (other fields as given) as
  // the descriptor of its folder. Failures are ignored, and so are ids that
  // cannot name a folder or whose folder is a link leading out of the root.
  static void resolve(const Session& session, const std::filesystem::path& root);
  // Removes the session's folder. Failures are ignored, and so are ids that
  // cannot name a folder or whose folder is a link leading out of the root:
  // nothing outside <root>/<id>/ is ever removed.
  static void discard(const Session& session, const std::filesystem::path& root);
  // Writes samples held in memory as a WAV file at `rate`. Throws
  // RecorderError::couldNotOpenChannel when no WAV file can hold the rate, or
  // the file system's error.
  static void writeWAV(std::span<const float> samples, std::int64_t rate, const std::filesystem::path& to);

  // The process-wide hook consulted before every block read of a conversion
  // or mix; unset by default.
  static void setReadFaultInjector(ReadFaultInjector injector) {
    spool::setReadFaultInjector(std::move(injector));
  }
  // The process-wide hook called with "write" and the file before every
  // channel write and every write of "session.json" and "dropped.json", and
  // with "createDirectory" before the session folder is created; it throws
  // to make that step fail. Unset by default.
  static void setWriteFaultHook(files::FaultHook hook);

 private:
  struct State {
    std::map<ChunkSource, ChannelSpoolFile> handles;
    std::map<ChunkSource, std::vector<float>> pending;
    std::map<ChunkSource, std::int64_t> written;
    // Samples dropped by failed flushes and not yet written as silence.
    std::map<ChunkSource, std::int64_t> unfilledGap;
    std::int64_t writeFailures = 0;
    ChannelLosses losses;
    WriteFailureHandler onWriteFailure;
    // The first failure, until it is handed to `onWriteFailure`.
    std::optional<WriteFailure> unreportedFailure;
    bool failureReported = false;
    // Written since the last flush to the storage device.
    std::map<ChunkSource, std::int64_t> unsyncedSamples;
    bool folderUnsynced = false;
    // The tally of lost audio changed since "dropped.json" was written.
    bool lossesUnstored = false;
    // Raised at each change of the tally, so an older copy is never stored
    // over a newer one (the syncer writes outside the lock).
    std::int64_t lossesVersion = 0;
  };

  struct FailureNotice {
    WriteFailureHandler handler;
    WriteFailure failure;
  };
  // A first failure not yet told, with the handler to tell it to; requests
  // take it under the lock and deliver it after letting go.
  static std::optional<FailureNotice> takeFailureNotice(State& state);
  static void deliver(const std::optional<FailureNotice>& notice);
  void flush(State& state, ChunkSource channel);
  ChannelSpoolFile& handle(State& state, ChunkSource channel);
  void flushAll(State& state);
  // Keeps the tally of lost audio in "dropped.json": through the syncer when
  // there is one, else at once.
  void lossesChanged(State& state);
  // Writes the tally unless a newer version is already stored.
  void storeLosses(const ChannelLosses& losses, std::int64_t version);
  // Flushing what was written to the storage device: the duplicated
  // descriptors of the open files, whether the folder changed, and the tally
  // of lost audio to store first.
  struct SyncWork {
    std::vector<int> descriptors;
    bool folder = false;
    std::optional<ChannelLosses> losses;
    std::int64_t lossesVersion = 0;
  };
  static std::optional<SyncWork> takeSyncWork(State& state);
  // Syncs and closes the descriptors.
  void runSync(const SyncWork& work);
  // From the syncer thread: holds the lock only to take the work.
  void syncWritten();
  // Inside a request, which already holds the lock.
  void syncWhileLocked(State& state);

  std::filesystem::path root_;
  Session session_;
  std::int64_t syncEverySamples_ = 0;
  std::atomic<std::int64_t> completedSyncs_{0};
  std::mutex lossesStoreMutex_;
  std::int64_t storedLossesVersion_ = 0;
  Serialized<State> state_;
  // Last: stopped before the state it syncs goes away.
  std::unique_ptr<SpoolSyncer> syncer_;
};

}  // namespace tessary::capture
