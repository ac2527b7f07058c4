#include "Platform/Accessibility/FocusTracker.h"

#include <atspi/atspi.h>

namespace tessary::platform::ax {
namespace {

AxElement& lastFocused() {
  static AxElement element;
  return element;
}

void onFocusEvent(AtspiEvent* event, void*) {
  if (event && event->source && event->detail1 == 1) lastFocused() = AxElement::retain(event->source);
  if (event) g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace

void startFocusTracking() {
  static const bool started = [] {
    if (!connect()) return false;
    AtspiEventListener* listener = atspi_event_listener_new(onFocusEvent, nullptr, nullptr);
    atspi_event_listener_register(listener, "object:state-changed:focused", nullptr);
    return true;
  }();
  (void)started;
}

AxElement focusedElement(int frontPid) {
  if (!connect()) return {};
  const AxElement& last = lastFocused();
  if (last && axIsFocused(last) && (frontPid == 0 || axProcessId(last) == frontPid)) return last;
  if (frontPid == 0) return {};
  return focusedDescendant(applicationOfProcess(frontPid));
}

}  // namespace tessary::platform::ax
