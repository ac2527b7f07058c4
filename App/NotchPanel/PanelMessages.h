// Sentences the application writes into the notch panel that the panel's own
// rules compare against (the warning colour, the auto-close). Writers and
// readers use these constants, so a reworded sentence still matches.
#pragma once

#include <array>
#include <string_view>

namespace tessary::panel_messages {

// Notes.
inline constexpr std::string_view couldNotSave = "Couldn’t save to your library — the text is still in the app";
inline constexpr std::string_view vocabularyUnreadable =
    "Your custom vocabulary couldn’t be read, so replacements are off.";
inline constexpr std::string_view polishFailed = "Polish couldn’t run — your text is unchanged.";
inline constexpr std::string_view nothingInserted = "Nothing was inserted, so there’s nothing to rewrite here.";
inline constexpr std::string_view producedNothing = "That didn’t produce anything — your text is unchanged.";
inline constexpr std::string_view downloadUnfinished =
    "Download didn't finish — check your internet connection and try again.";
inline constexpr std::string_view accessibilityOff =
    "Accessibility is off, so Tessary can't type here — your words will be copied for Ctrl+V instead. "
    "Turn it on in your desktop's accessibility settings.";
// A saving outcome that neither warns nor holds the result card open.
inline constexpr std::string_view savedWithoutPolish = "Saved — Polish didn’t run; reprocess in Dictations";
inline constexpr std::string_view copiedForPaste = "Copied — press Ctrl+V (enable Accessibility to type directly)";

// The notes that count as warnings on the dictation card (whole-string match).
inline constexpr std::array<std::string_view, 7> warningNotes{
    couldNotSave, vocabularyUnreadable, polishFailed, nothingInserted, producedNothing, downloadUnfinished,
    accessibilityOff};

// Undo of a replacement that could not put the text back.
inline constexpr std::string_view undoTextChanged =
    "That text has changed since — the original is on your clipboard instead.";
inline constexpr std::string_view undoTextUnreachable =
    "That text can’t be reached any more — the original is on your clipboard.";

}  // namespace tessary::panel_messages
