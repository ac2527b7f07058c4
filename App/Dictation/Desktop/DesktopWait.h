// Waits made while another application answers: the waiting thread keeps
// serving its own desktop work (the clipboard the target pastes from is served
// by this process's event loop). The Qt side installs a wait that turns the
// event loop; by default the thread sleeps.
#pragma once

#include <chrono>
#include <functional>

namespace tessary::dictation {

void waitOnDesktop(std::chrono::milliseconds duration);
// Returns the wait it replaces (empty for the plain sleep).
std::function<void(std::chrono::milliseconds)> installDesktopWait(std::function<void(std::chrono::milliseconds)> wait);

}  // namespace tessary::dictation
