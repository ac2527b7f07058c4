// The process-wide note that every required model asset was seen ready, so
// the gates of meetings, dictation, recall and the command skip reading them.
#pragma once

#include <functional>

namespace tessary::lifecycle {

bool requiredModelsConfirmed();
void setRequiredModelsConfirmed(bool confirmed);

// True when the assets are confirmed, or `allReady` finds them ready now
// (which confirms them); false clears the note.
bool passRequiredModelsGate(const std::function<bool()>& allReady);

}  // namespace tessary::lifecycle
