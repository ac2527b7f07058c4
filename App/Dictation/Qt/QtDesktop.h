// The Qt side of writing into other applications: waits that keep this
// process's event loop turning (the clipboard a target pastes from is served
// by it), and whether typing may reach the target now.
#pragma once

#include "App/Dictation/StreamingTextInserter.h"

namespace tessary::dictation {

// Makes the replacer's and the paste's waits turn the Qt event loop.
void installQtDesktopWait();

// Whether this application is active, shows a modal window, and has an
// editable text field focused.
TypingContext qtTypingContext();

}  // namespace tessary::dictation
