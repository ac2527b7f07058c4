// The meeting pipeline's transcriber. While the meeting runs it only writes
// each chunk into the durable recording; once capture ends it transcribes the
// recording in 30-second windows per channel and hands on the lines in time
// order, labelled "You" or "Others". Windows lost or a stalled engine end the
// stream with an error that says so.
#pragma once

#include <memory>
#include <string>

#include "App/LiveMeeting/Audio/MeetingDrain.h"
#include "App/LiveMeeting/Audio/MeetingLiveAudio.h"
#include "Pipelines/Ports/SpeechTranscribing.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary::live {

class DualStreamMeetingTranscriber final : public SpeechTranscribing {
 public:
  // `transcriber` is the routed on-device engine; `language` the hint of
  // every window.
  DualStreamMeetingTranscriber(std::shared_ptr<Transcriber> transcriber, std::string language,
                               MeetingLiveAudio& audio = MeetingLiveAudio::shared())
      : transcriber_(std::move(transcriber)), language_(std::move(language)), audio_(&audio) {}

  const std::string& language() const { return language_; }

  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<Language>& lang) override;
  SegmentStream transcribeStream(ChunkStream chunks, const DocumentID& documentID) override;

  // Transcribes one slice with the meeting's language; errors come back as `failed`.
  WindowOutcome transcribeSlice(const DocumentID& documentID, std::vector<float> samples) const;

  static constexpr std::int64_t kWindowSamples = 480000;
  static constexpr std::int64_t kStallSeconds = 120;
  static constexpr std::int64_t kMinimumSamples = 1600;

 private:
  std::shared_ptr<Transcriber> transcriber_;
  std::string language_;
  MeetingLiveAudio* audio_;
};

// The sentence a meeting ends with when its audio never reached the disk.
std::string unsavedAudioSentence(const std::string& error);

}  // namespace tessary::live
