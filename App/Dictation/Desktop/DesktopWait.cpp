#include "App/Dictation/Desktop/DesktopWait.h"

#include <thread>
#include <utility>

namespace tessary::dictation {
namespace {

std::function<void(std::chrono::milliseconds)>& installed() {
  static std::function<void(std::chrono::milliseconds)> wait;
  return wait;
}

}  // namespace

void waitOnDesktop(std::chrono::milliseconds duration) {
  if (installed()) installed()(duration);
  else std::this_thread::sleep_for(duration);
}

std::function<void(std::chrono::milliseconds)> installDesktopWait(std::function<void(std::chrono::milliseconds)> wait) {
  return std::exchange(installed(), std::move(wait));
}

}  // namespace tessary::dictation
