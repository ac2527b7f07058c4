// The rule that closes a finished dictation's card by itself, and its state:
// the tracked dictation session and the running countdown. Pure: it is fed a
// snapshot of the panel, the behaviour the user chose and the time.
//
// Deadlines are on the continuous clock, so setting the wall clock back or
// forward never holds the card open or closes it early.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "App/Dictation/DictationResultClose.h"
#include "App/NotchPanel/PanelState.h"

namespace tessary {

using NotchSessionID = std::string;

class DictationAutoClose {
 public:
  enum class Countdown { wordsTyped, polishReady };
  using Instant = std::chrono::nanoseconds;  // on the continuous clock

  struct Panel {
    RedesignPanel::Mode mode = RedesignPanel::Mode::dictate;
    bool presented = false;
    bool collapsed = false;
    DictatePhase phase = DictatePhase::idle;
    std::string note;
    std::optional<bool> wasInserted;  // nil without a result
    bool hasReplacement = false;
    bool isTransforming = false;
    bool actedOn = false;
    bool pointerInside = false;

    friend bool operator==(const Panel&, const Panel&) = default;
  };

  // Which countdown applies to this panel, and its length; nothing when the
  // card must stay.
  static std::optional<std::pair<Countdown, std::chrono::milliseconds>> countdown(DictationResultClose behavior,
                                                                                  const Panel& panel);

  void start(const NotchSessionID& session);
  // Applies the rule: clears the countdown when it no longer holds, starts a
  // new one when none of this kind runs, never extends a running one.
  void update(const Panel& panel, DictationResultClose behavior, Instant now);
  // Forgets the session and any countdown.
  void drop();
  // A fired countdown ends; the session stays tracked.
  void finishCountdown();

  const std::optional<NotchSessionID>& session() const { return session_; }
  const std::optional<Instant>& deadline() const { return deadline_; }
  const std::optional<Countdown>& counting() const { return counting_; }

 private:
  std::optional<NotchSessionID> session_;
  std::optional<Instant> deadline_;
  std::optional<Countdown> counting_;
};

}  // namespace tessary
