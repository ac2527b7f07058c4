// Puts the notch panel on screen: one frameless overlay window at the top of
// the pointer's screen, centred on the island, shown and hidden around the
// drawer's slide, clickable only over the visible island or card, re-placed
// when the screens change while it is shown. Owns the auto-close driver.
//
// show() and hide() each raise a generation; the deferred step of show() and
// the delayed step of hide() act only while their generation is current, so
// a hide landing between show() and its next turn, or a hide in show()'s own
// turn, cannot undo the newer call. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>

#include "App/NotchPanel/NotchPlacement.h"
#include "App/NotchPanel/PanelScheduler.h"
#include "App/NotchPanel/Qt/PanelWindow.h"
#include "Core/Runtime/Clock.h"

namespace tessary {

class DictationAutoCloseDriver;
class NotchPreferences;
class RedesignPanelController;

class RedesignPanelHosting : public QObject {
  Q_OBJECT
  Q_PROPERTY(double islandHeight READ islandHeight WRITE setIslandHeight NOTIFY islandHeightChanged)

 public:
  static constexpr std::chrono::milliseconds kHideDelay{320};
  static constexpr std::chrono::milliseconds kPointerPollInterval{40};

  RedesignPanelHosting(RedesignPanelController* controller, PanelWindowFactory makeWindow,
                       std::shared_ptr<PanelScreens> screens, std::shared_ptr<PanelScheduler> scheduler,
                       NotchPreferences& preferences, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
  ~RedesignPanelHosting() override;

  RedesignPanelController& controller() const { return *controller_; }

  void show();
  void hide();
  // The auto-close driver, made on first use; its `close` hides this panel.
  DictationAutoCloseDriver& autoClose();

  double islandHeight() const { return islandHeight_; }
  // The panel view reports the height of its visible form.
  Q_SLOT void setIslandHeight(double height);
  // An open menu of the drawer takes clicks too (window coordinates).
  void setMenuRect(std::optional<PanelRect> rect);
  Q_INVOKABLE void setMenuRect(double x, double y, double width, double height);
  Q_INVOKABLE void clearMenuRect();
 public Q_SLOTS:
  // The view's report: a rect ({x, y, width, height}) or null.
  void setMenuRectFromView(const QVariant& rect);

 public:
  // The pointer left the window (under Wayland it is unseen over other
  // windows, so the poll alone would keep it inside).
  Q_INVOKABLE void pointerLeft();

  bool hasWindow() const { return window_ != nullptr; }

 Q_SIGNALS:
  void islandHeightChanged();

 private:
  void positionWindow();
  void pollPointer();
  void schedulePoll();
  void screensChanged();
  void applyInputRegion(const std::optional<std::vector<PanelRect>>& region);

  QPointer<RedesignPanelController> controller_;
  PanelWindowFactory makeWindow_;
  std::shared_ptr<PanelScreens> screens_;
  std::shared_ptr<PanelScheduler> scheduler_;
  NotchPreferences& preferences_;
  std::shared_ptr<Clock> clock_;

  std::unique_ptr<PanelWindow> window_;
  bool windowTried_ = false;
  double islandHeight_ = 0;
  std::optional<PanelRect> menuRect_;
  PanelScheduler::Handle poll_;
  PanelScheduler::Handle hideStep_;
  ChangeObservers::Token screenObserver_;
  std::optional<std::optional<std::vector<PanelRect>>> appliedRegion_;
  DictationAutoCloseDriver* autoClose_ = nullptr;
  std::uint64_t generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessary
