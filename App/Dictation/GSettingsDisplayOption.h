// A desktop accessibility flag read from a boolean GSettings key and followed
// through its "changed" signal, which the GLib main context delivers (Qt's
// event loop runs it on the main thread). A schema or key that is not
// installed reads as off and never changes.
#pragma once

#include <memory>
#include <string>

#include "App/Dictation/DisplayOptionMonitors.h"

namespace tessary {

std::shared_ptr<DisplayOptionSource> makeGSettingsDisplayOption(const std::string& schema, const std::string& key,
                                                                bool inverted);

}  // namespace tessary
