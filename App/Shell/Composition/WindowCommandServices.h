// What the spoken command reads and asks on this desktop: the focused
// field's selection through AT-SPI, else the front application's PRIMARY
// selection (never a synthetic copy: Ctrl+C interrupts a terminal), and the
// language engine's rewrite.
#pragma once

#include <memory>

#include "App/MeetingLifecycle/Qt/AppDelegate.h"

namespace tessary {
class ContentServices;
}

namespace tessary::window {

CommandServices windowCommandServices(std::shared_ptr<const ContentServices> content);

}  // namespace tessary::window
