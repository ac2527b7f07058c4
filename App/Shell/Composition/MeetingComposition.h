// The application delegate of the window: made over the real meeting
// services, its launch work joined to the shell's deferred work, its quit
// participants registered, and the title bar's capture button pointed at it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tessary {
class AppDelegate;
class ContentServices;
class MemoryService;
}  // namespace tessary

namespace tessary::window {

// Call once on the main thread, after the content and memory services exist.
AppDelegate& composeMeetings(std::shared_ptr<const ContentServices> content, std::shared_ptr<MemoryService> memory,
                             std::vector<std::string> arguments);

}  // namespace tessary::window
