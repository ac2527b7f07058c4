// The desktop clipboard (X11 CLIPBOARD) through Qt: plain text, a snapshot of
// every format on offer and its restore, and whether this process still owns
// the clipboard. Main thread only; needs a QGuiApplication.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessary::platform::clipboard {

// The formats of one clipboard entry with their data, in the order offered.
// The X11 clipboard holds a single entry; a snapshot is a list so that an
// empty clipboard is an empty list.
struct ClipboardEntry {
  std::vector<std::pair<std::string, std::string>> formats;  // MIME type, bytes
  friend bool operator==(const ClipboardEntry&, const ClipboardEntry&) = default;
};
using ClipboardSnapshot = std::vector<ClipboardEntry>;

// Clipboard managers leave an entry with this format out of their history.
inline constexpr const char* kTransientFormat = "x-kde-passwordManagerHint";

std::optional<std::string> clipboardText();
// Replaces the clipboard with the text alone; `transient` adds the marker
// that keeps it out of clipboard histories.
void setClipboardText(const std::string& text, bool transient = false);
void clearClipboard();
ClipboardSnapshot snapshotClipboard();
// Puts the snapshot back; an empty snapshot leaves the clipboard empty.
void restoreClipboard(const ClipboardSnapshot& snapshot);
// True while the last data this process set is still on the clipboard.
bool ownsClipboard();
// The PRIMARY selection's text (what another application last selected);
// none where there is no such selection.
std::optional<std::string> primarySelectionText();

}  // namespace tessary::platform::clipboard
