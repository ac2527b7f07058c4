// The value types of the notch panel's state and the rules derived from it:
// what the panel is busy with, which modes may open, the phase captions and
// the replacement result's buttons.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "App/NotchPanel/RedesignPanel.h"

namespace tessary {

enum class DictatePhase {
  idle, warming, listening, inserting, finishing, done,
  noSpeech, micError, noAccess, modelMissing, unavailable, completed,
};

enum class PanelActivity { idle, dictating, finishingDictation, dictationResult, rewriting, recalling, meeting };

struct DictationResult {
  std::optional<std::string> documentID;
  std::string insertedText;
  std::optional<std::string> polished;
  std::string appName;
  std::string bundleID;
  bool wasInserted = false;

  friend bool operator==(const DictationResult&, const DictationResult&) = default;
};

struct ReplacementResult {
  struct Refused {
    std::string message;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Replaced {
    friend bool operator==(const Replaced&, const Replaced&) = default;
  };
  struct Copied {
    friend bool operator==(const Copied&, const Copied&) = default;
  };
  using Outcome = std::variant<Refused, Replaced, Copied>;
  enum class Control { undo, copy, done };

  Outcome outcome = Replaced{};
  std::string original;
  std::string transformed;
  std::string appName;
  bool undone = false;

  // The buttons: [done] once undone; [undo, done] for a replacement; else [copy, done].
  std::vector<Control> controls() const;

  friend bool operator==(const ReplacementResult&, const ReplacementResult&) = default;
};

std::string_view rawValue(ReplacementResult::Control control);  // "undo", "copy", "done"

// The keys the panel names in its texts; set from the bound hotkeys.
struct PanelKeyNames {
  std::string dictation = "Ctrl+Alt+Space";
  std::optional<std::string> recall = "Alt+Z";  // none when recall has no key bound
};

struct PanelFlags {
  bool meetingLive = false;
  bool rewriteBusy = false;
  bool recallBusy = false;
  DictatePhase phase = DictatePhase::idle;
};

// A meeting outranks a rewrite, a rewrite a recall, and a dictation counts
// only when none of them is flagged.
PanelActivity activityOf(const PanelFlags& flags);
bool isLive(PanelActivity activity);
bool closeMeansCollapse(PanelActivity activity);

// Nil when `mode` may open now. The running activity's own mode never locks;
// while the panel runs nothing, the outside reason locks every mode alike.
std::optional<std::string> lockReason(PanelActivity activity, RedesignPanel::Mode mode,
                                      const std::optional<std::string>& externalBusyReason,
                                      const PanelKeyNames& keys = {});

std::string phaseCaption(DictatePhase phase, const PanelKeyNames& keys = {});

}  // namespace tessary
