#include "App/LiveMeeting/Audio/DualStreamMeetingTranscriber.h"

#include "Core/Runtime/Task.h"

namespace tessary::live {

std::string unsavedAudioSentence(const std::string& error) {
  return "the meeting audio could not be saved to disk \u2014 " + error;
}

std::vector<Segment> DualStreamMeetingTranscriber::transcribeBatch(const PCMBuffer& buffer,
                                                                   const DocumentID& documentID,
                                                                   const std::optional<Language>& lang) {
  std::optional<LanguageHint> hint;
  if (lang) hint = LanguageHint{lang};
  return transcriber_->transcribeBatch(buffer, documentID, hint);
}

WindowOutcome DualStreamMeetingTranscriber::transcribeSlice(const DocumentID& documentID,
                                                           std::vector<float> samples) const {
  try {
    const PCMBuffer buffer{std::move(samples), AudioFormat::pcm16kMono()};
    return WindowOutcome::transcribed(
        transcriber_->transcribeBatch(buffer, documentID, LanguageHint{Language(language_)}));
  } catch (const TessaryError& error) {
    return WindowOutcome::failed(error.description());
  } catch (const std::exception& error) {
    return WindowOutcome::failed(error.what());
  }
}

SegmentStream DualStreamMeetingTranscriber::transcribeStream(ChunkStream chunks, const DocumentID& documentID) {
  auto output = Channel<Segment>::make();
  MeetingLiveAudio* audio = audio_;
  auto self = std::make_shared<DualStreamMeetingTranscriber>(*this);
  Task<void> work = spawnThread([output, chunks, documentID, audio, self] {
    try {
      audio->open(documentID.rawValue());
      // Chunks are drained even when nothing can be kept, so capture never
      // backs up; the failure is told at the end.
      while (auto chunk = chunks->next()) audio->append(chunk->samples, chunk->source);
      audio->flushPending();
      if (auto failure = audio->openFailure()) {
        output->finish(std::make_exception_ptr(TessaryError::unsupported(unsavedAudioSentence(*failure))));
        return;
      }
      const DrainReport report = drainRecording(DrainInputs{
          .documentID = documentID,
          .windowSamples = kWindowSamples,
          .stallSeconds = kStallSeconds,
          .minimumSamples = kMinimumSamples,
          .recordedSamples = [audio](ChunkSource channel) { return audio->recordedSamples(channel); },
          .readSamples = [audio](ChunkSource channel, std::int64_t from,
                                 std::int64_t to) { return audio->samples(channel, from, to); },
          .transcribe = [self, documentID](ChunkSource,
                                           std::vector<float> samples) {
            return self->transcribeSlice(documentID, std::move(samples));
          },
          .emit = [output](Segment segment) { output->send(std::move(segment)); },
      });
      if (report.cancelled) {
        output->finish();
      } else if (auto message = report.failureMessage()) {
        output->finish(std::make_exception_ptr(TessaryError::unsupported(*message)));
      } else {
        output->finish();
      }
    } catch (const TessaryError& error) {
      if (error.isCancelled()) {
        output->finish();
      } else {
        output->finish(std::current_exception());
      }
    } catch (...) {
      output->finish(std::current_exception());
    }
  });
  output->onTermination([work](ChannelTermination how) {
    if (how == ChannelTermination::cancelled) work.cancel();
  });
  return output;
}

}  // namespace tessary::live
