#include "App/LiveMeeting/Composition/MeetingPipelineFactory.h"

#include "App/DocumentOperations/AppStores.h"
#include "App/Shell/Rules/ModePreferences.h"
#include "Core/Runtime/Clock.h"
#include "Transcription/Transcribers/RoutedTranscriber.h"

namespace tessary::live {

MeetingPipelinePair makeMeetingPipeline(std::shared_ptr<LiveAudioCapture> capture,
                                        std::shared_ptr<Transcriber> transcriber, std::string language,
                                        std::shared_ptr<DocumentStore> store, MeetingLiveAudio& audio) {
  auto meetingTranscriber =
      std::make_shared<DualStreamMeetingTranscriber>(std::move(transcriber), std::move(language), audio);
  auto pipeline = std::make_shared<MeetingPipeline>(capture, std::move(meetingTranscriber), std::move(store),
                                                    [] { return Clock::current()->wallNow(); });
  return {std::move(pipeline), std::move(capture)};
}

MeetingPipelinePair makeMeetingPipeline() {
  return makeMeetingPipeline(LiveAudioCapture::makeDefault(), std::make_shared<RoutedTranscriber>(560),
                             shell::ModePreferences::shared().dictationLanguage(), docops::AppStores::documentStore());
}

}  // namespace tessary::live
