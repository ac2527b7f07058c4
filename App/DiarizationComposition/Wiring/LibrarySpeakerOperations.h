// The process's speaker operations over the library: the routed transcriber,
// the user's current vocabulary, and the document operations' index, guard,
// indexer and erase generation. The headless verbs and the window make theirs
// here, so a meeting recorded in either is split and matched the same way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/DiarizationComposition/SpeakerOperations.h"
#include "App/DocumentOperations/SpeakerOperationsGuard.h"
#include "App/LiveMeeting/Recovery/MeetingRecovery.h"

namespace tessary::speakers {

using SpeakerOperationsMaker = std::function<std::shared_ptr<SpeakerOperations>()>;

// `status` shows the running operation's status text (the model's, when it has one).
std::shared_ptr<SpeakerOperations> makeLibrarySpeakerOperations(docops::SpeakerStatus status = {});

// The speaker count pinned for the recording ("speaker_counts.json"); none when not pinned.
std::optional<int> pinnedSpeakerCount(const std::string& documentID);

// The rebuild's speaker steps over `operations`: identifying, the meeting
// split (which takes the recording's claim itself) and matching known voices.
void bindRecoverySpeakers(live::MeetingRecovery::Services& services, SpeakerOperationsMaker operations);

}  // namespace tessary::speakers
