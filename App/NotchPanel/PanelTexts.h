// What the drawer's frame and cards show for a given state: header status,
// island and close-control texts, the dictation card's warning rule and
// sections, the replacement message and the command and recall card rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "App/NotchPanel/PanelState.h"

namespace tessary::panel_texts {

using Mode = RedesignPanel::Mode;

// Frame.
std::string headerStatus(Mode mode, bool offering, DictatePhase phase, const std::optional<DictationResult>& result,
                         const PanelKeyNames& keys = {});
enum class IslandIndicator { none, elapsed, spinner };
IslandIndicator islandIndicator(PanelActivity activity);
std::string islandLabel(Mode mode, PanelActivity activity, std::string_view elapsed);

struct CloseControl {
  bool collapses = false;
  std::string symbol;
  int glyphSize = 9;
  std::string help;
  std::string accessibilityLabel;
};
CloseControl closeControl(PanelActivity activity);

std::string tabHelp(Mode mode, const std::optional<std::string>& lockReason);
std::string tabAccessibilityLabel(Mode mode, const std::optional<std::string>& lockReason);
int cardSpacing(Mode mode, bool offering);

// Dictation card.
bool isDictationWarning(DictatePhase phase, std::string_view note);
std::string statusRowText(std::string_view note, std::string_view appLabel);
enum class DictationSection { none, replacement, result, speechModel };
DictationSection dictationSection(bool hasReplacement, DictatePhase phase, bool hasResult);
std::string resultOutcomeText(const DictationResult& result);
std::string resultAccessibilityLabel(const DictationResult& result);

// Replacement result (command card and dictation card).
std::string replacementMessage(const ReplacementResult& replacement, bool isTransforming);
std::string replacementSymbol(const ReplacementResult& replacement);
bool replacementIsRefused(const ReplacementResult& replacement);

// Command card.
std::string selectionPreview(std::string_view selection);
bool showsRewritePresets(bool hasRewriteAction, std::string_view selection, bool rewriteBusy,
                         std::string_view result);
std::string busyStatusText(std::string_view status);
bool showsTryAgain(bool rewriteBusy, std::string_view status);
bool showsResultCopy(bool rewriteBusy, std::string_view status, std::string_view result, bool hasReplacement);

// Recall card.
std::string recallQuestionText(std::string_view question);
std::string followUpHelp(const PanelKeyNames& keys = {});

// Surface: opaque while the system asks to reduce transparency, else the
// preference limited to 0.3…1 (0.8 when not finite).
double surfaceOpacity(bool reduceTransparency, double backgroundOpacity);

// Call offer.
std::string offerLine(std::string_view meetingTitle);

}  // namespace tessary::panel_texts
