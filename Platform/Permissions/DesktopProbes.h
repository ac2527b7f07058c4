// What this desktop answers about the services behind the application's
// permissions: the PulseAudio server's default source and the monitor of its
// default sink, the accessibility bus (AT-SPI), and synthetic input on the X
// display (XTest). "Unanswered" when the service cannot be asked; callers
// show that as unknown, never as granted.
#pragma once

#include <chrono>
#include <filesystem>

namespace tessary::platform {

enum class ProbeAnswer { yes, no, unanswered };

struct AudioDeviceAnswers {
  ProbeAnswer defaultSource = ProbeAnswer::unanswered;
  ProbeAnswer defaultSinkMonitor = ProbeAnswer::unanswered;
};
AudioDeviceAnswers probeAudioDevices(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// org.a11y.Status IsEnabled on the session bus.
ProbeAnswer accessibilityEnabled();
// Sets IsEnabled; true when the bus took it.
bool enableAccessibility();

// The X display opens and offers the XTest extension.
ProbeAnswer syntheticInputAvailable();

// A folder of calendar or contact files: yes when it is a readable folder, no
// when it is missing or unreadable.
ProbeAnswer readableFolder(const std::filesystem::path& folder);

// Starts a program detached (a settings panel, the file manager); false when
// it could not be started.
bool launchDetached(const char* program, const char* argument);

}  // namespace tessary::platform
