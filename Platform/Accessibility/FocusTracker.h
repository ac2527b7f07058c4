// The focused element of the desktop: the element of the last AT-SPI focus
// event while it still holds the focus, else the focused element found in the
// front application's tree. Focus events arrive through the GLib main loop
// (Qt's event loop runs it).
#pragma once

#include "Platform/Accessibility/AxElement.h"

namespace tessary::platform::ax {

// Starts listening for focus events; later calls do nothing.
void startFocusTracking();

// The focused element of the application with this process id (0: whichever
// application the last focus event came from).
AxElement focusedElement(int frontPid);

}  // namespace tessary::platform::ax
