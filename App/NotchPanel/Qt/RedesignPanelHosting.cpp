#include "App/NotchPanel/Qt/RedesignPanelHosting.h"

#include <QRectF>

#include "App/Dictation/NotchPreferences.h"
#include "App/NotchPanel/Qt/DictationAutoCloseDriver.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"

namespace tessary {

RedesignPanelHosting::RedesignPanelHosting(RedesignPanelController* controller, PanelWindowFactory makeWindow,
                                           std::shared_ptr<PanelScreens> screens,
                                           std::shared_ptr<PanelScheduler> scheduler, NotchPreferences& preferences,
                                           std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent),
      controller_(controller),
      makeWindow_(std::move(makeWindow)),
      screens_(std::move(screens)),
      scheduler_(std::move(scheduler)),
      preferences_(preferences),
      clock_(std::move(clock)) {}

RedesignPanelHosting::~RedesignPanelHosting() = default;

DictationAutoCloseDriver& RedesignPanelHosting::autoClose() {
  if (!autoClose_) {
    autoClose_ = new DictationAutoCloseDriver(controller_, preferences_, clock_, scheduler_, this);
    std::weak_ptr<bool> alive = alive_;
    autoClose_->close = [this, alive] {
      if (!alive.expired()) hide();
    };
  }
  return *autoClose_;
}

void RedesignPanelHosting::show() {
  if (!controller_) return;
  auto generation = ++generation_;
  if (!window_ && !windowTried_ && makeWindow_) {
    windowTried_ = true;
    window_ = makeWindow_(*this);
  }
  if (window_) positionWindow();
  controller_->setPresented(false);
  if (window_) {
    appliedRegion_.reset();  // the window may have been ordered out with clicks off
    window_->orderFront();
    poll_.reset();
    pollPointer();
  }
  if (!screenObserver_ && screens_) {
    std::weak_ptr<bool> alive = alive_;
    screenObserver_ = screens_->observeChanges([this, alive] {
      if (!alive.expired()) screensChanged();
    });
  }
  std::weak_ptr<bool> alive = alive_;
  scheduler_->post([this, alive, generation] {
    if (alive.expired() || generation != generation_ || !controller_) return;
    controller_->setPresented(true);
  });
}

void RedesignPanelHosting::hide() {
  if (!controller_) return;
  auto generation = ++generation_;
  poll_.reset();
  if (window_) applyInputRegion(std::vector<PanelRect>{});
  if (controller_->pointerInside()) controller_->setPointerInside(false);
  controller_->setPresented(false);
  std::weak_ptr<bool> alive = alive_;
  hideStep_ = scheduler_->schedule(kHideDelay, [this, alive, generation] {
    if (alive.expired() || generation != generation_ || !controller_ || controller_->presented()) return;
    if (window_) window_->orderOut();
    controller_->resetTransientState();
    controller_->setMode(RedesignPanel::Mode::dictate);
  });
}

void RedesignPanelHosting::positionWindow() {
  auto screen = screens_ ? screens_->panelScreen() : std::nullopt;
  if (!screen) return;
  auto placement = NotchPlacement::of(NotchGeometry::of(*screen));
  if (!(controller_->placement() == placement)) controller_->setPlacement(placement);
  // y-up to y-down: the screen's top edge is at minus its maxY.
  window_->moveTo(panelWindowLeft(placement), -screen->frame.maxY());
}

void RedesignPanelHosting::screensChanged() {
  if (window_ && controller_ && controller_->presented()) positionWindow();
}

void RedesignPanelHosting::applyInputRegion(const std::optional<std::vector<PanelRect>>& region) {
  if (appliedRegion_ && *appliedRegion_ == region) return;
  appliedRegion_ = region;
  window_->setInputRegion(region);
}

void RedesignPanelHosting::pollPointer() {
  if (!controller_ || !window_) return;
  auto hit = panelHitRect(controller_->placement(), controller_->collapsed(), islandHeight_);
  if (hit) {
    std::vector<PanelRect> region{*hit};
    if (menuRect_) region.push_back(*menuRect_);
    applyInputRegion(region);
    auto pointer = window_->pointerInWindow();
    bool inside = false;
    for (const auto& rect : region) inside = inside || (pointer && rect.contains(pointer->first, pointer->second));
    if (controller_->pointerInside() != inside) controller_->setPointerInside(inside);
  } else {
    applyInputRegion(std::nullopt);
  }
  schedulePoll();
}

void RedesignPanelHosting::schedulePoll() {
  std::weak_ptr<bool> alive = alive_;
  poll_ = scheduler_->schedule(kPointerPollInterval, [this, alive] {
    if (!alive.expired()) pollPointer();
  });
}

void RedesignPanelHosting::setIslandHeight(double height) {
  if (height == islandHeight_) return;
  islandHeight_ = height;
  Q_EMIT islandHeightChanged();
}

void RedesignPanelHosting::setMenuRect(std::optional<PanelRect> rect) { menuRect_ = rect; }

void RedesignPanelHosting::setMenuRect(double x, double y, double width, double height) {
  setMenuRect(PanelRect{x, y, width, height});
}

void RedesignPanelHosting::clearMenuRect() { setMenuRect(std::nullopt); }

void RedesignPanelHosting::setMenuRectFromView(const QVariant& rect) {
  if (!rect.isValid() || rect.isNull()) return clearMenuRect();
  auto r = rect.toRectF();
  setMenuRect(PanelRect{r.x(), r.y(), r.width(), r.height()});
}

void RedesignPanelHosting::pointerLeft() {
  if (controller_ && controller_->pointerInside()) controller_->setPointerInside(false);
}

}  // namespace tessary
