// The frameless panels that host the dictation pill (bottom centre, above
// the panel the desktop keeps free) and the notch drawer (top centre, clicks
// pass through). Both float over every window and never take the focus.
// Built on the first show and reused.
#pragma once

#include <memory>

class QQuickView;

namespace tessary::dictation {

class DictationPillViewModel;
class NotchDrawerModel;

class PillPanel {
 public:
  explicit PillPanel(DictationPillViewModel& viewModel);
  ~PillPanel();
  void show();
  QQuickView* window() const { return view_.get(); }

 private:
  DictationPillViewModel& viewModel_;
  std::unique_ptr<QQuickView> view_;
};

class NotchDrawerPanel {
 public:
  explicit NotchDrawerPanel(NotchDrawerModel& model);
  ~NotchDrawerPanel();
  void show();
  QQuickView* window() const { return view_.get(); }

 private:
  NotchDrawerModel& model_;
  std::unique_ptr<QQuickView> view_;
};

}  // namespace tessary::dictation
