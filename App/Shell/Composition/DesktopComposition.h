// What the window's application delegate reaches on this desktop: the
// dictation road, the notch panel in its overlay window, the four global
// hotkeys (X11 grabs; unavailable under Wayland), the spoken command's
// selection and rewrite, recall over the memory engine, call detection and
// the meeting reminders' notifications.
#pragma once

#include <functional>
#include <memory>

namespace tessary {
class AppDelegate;
struct AppDelegateEnvironment;
class ContentServices;
}  // namespace tessary

namespace tessary::window {

// Call once on the main thread, before the delegate is made over `env`; hand
// the made delegate to the answer (call detection calls back into it).
std::function<void(AppDelegate&)> composeDesktop(AppDelegateEnvironment& env,
                                                 std::shared_ptr<const ContentServices> content);

// Whether global hotkeys can be had here: an X11 session (Wayland grants no global grabs).
bool globalHotkeysAvailable();

}  // namespace tessary::window
