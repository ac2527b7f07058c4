// "--verify-meeting": a whole audio file fed at once through the meeting
// transcriber as the others' channel, with a report of how many lines came
// back and how far into the file they reached. Stores nothing.
#pragma once

#include <functional>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"
#include "Pipelines/Ports/Streams.h"

namespace tessary::headless {

// The meeting transcriber's streaming transcription.
using MeetingTranscription = std::function<SegmentStream(ChunkStream chunks, const DocumentID& id)>;

void runVerifyMeetingVerb(const Arguments& arguments, const HeadlessServices& services,
                          const MeetingTranscription& transcribe);

}  // namespace tessary::headless
