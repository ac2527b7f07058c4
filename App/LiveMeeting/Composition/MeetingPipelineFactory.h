// The application's one meeting pipeline: the live two-channel capture, the
// windowed meeting transcriber over the routed on-device engine (560 ms
// chunks) with the spoken-language preference read once, and the library's
// document store.
#pragma once

#include <memory>
#include <string>

#include "App/LiveMeeting/Audio/DualStreamMeetingTranscriber.h"
#include "App/LiveMeeting/Audio/LiveAudioCapture.h"
#include "Pipelines/Recording/MeetingPipeline.h"

namespace tessary::live {

struct MeetingPipelinePair {
  std::shared_ptr<MeetingPipeline> pipeline;
  std::shared_ptr<LiveAudioCapture> capture;
};

// Over the desktop's devices, the shared library and the preferences.
MeetingPipelinePair makeMeetingPipeline();

// The same assembly over given parts.
MeetingPipelinePair makeMeetingPipeline(std::shared_ptr<LiveAudioCapture> capture,
                                        std::shared_ptr<Transcriber> transcriber, std::string language,
                                        std::shared_ptr<DocumentStore> store,
                                        MeetingLiveAudio& audio = MeetingLiveAudio::shared());

}  // namespace tessary::live
