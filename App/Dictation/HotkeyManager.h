// The four global gestures and the callbacks they reach: dictation toggles,
// command and rewrite of the selection, recall, and a meeting's start or
// stop. Each chord is an X11 key grab; every callback fires once per
// physical press, however long the keys are held (auto-repeat sends repeated
// presses, which are ignored until the release). A chord another client
// already holds stays off for the run, logged once. The dictation and meeting
// chords come from the preferences "hotkeys.dictation" and "hotkeys.meeting".
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "App/Dictation/PreferenceStore.h"
#include "Platform/Keys/HotkeyGrabber.h"

namespace tessary::dictation {

enum class Hotkey { dictation, command, recall, meeting };

struct HotkeyChords {
  std::string dictation = "Ctrl+Alt+Space";
  std::string command = "Alt+X";
  std::string recall = "Alt+Z";
  std::string meeting = "Ctrl+Alt+M";

  // The defaults, with the two chords the user may change read from the store
  // (a value that is not a chord text keeps the default).
  static HotkeyChords fromPreferences(const PreferenceStore& store);
  static constexpr const char* kDictationKey = "hotkeys.dictation";
  static constexpr const char* kMeetingKey = "hotkeys.meeting";
};

class HotkeyManager {
 public:
  std::function<void()> onToggle = [] {};
  std::function<void()> onCommand = [] {};
  std::function<void()> onRecall = [] {};
  std::function<void()> onMeeting = [] {};

  // Grabs every chord; returns how many are active.
  int start(platform::keys::HotkeyGrabber& grabber, const HotkeyChords& chords);
  bool started() const { return started_; }
  bool isActive(Hotkey hotkey) const { return active_[static_cast<int>(hotkey)]; }

  // A press or release of a grabbed chord (the grab id is the Hotkey).
  void handle(const platform::keys::HotkeyEvent& event);

 private:
  bool started_ = false;
  std::array<bool, 4> active_{};
  std::array<bool, 4> isDown_{};
};

}  // namespace tessary::dictation
