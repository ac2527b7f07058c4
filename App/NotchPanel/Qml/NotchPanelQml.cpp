#include "App/NotchPanel/Qml/NotchPanelQml.h"

#include <QClipboard>
#include <QGuiApplication>

#include "App/Dictation/DisplayOptionMonitors.h"
#include "App/Dictation/NotchPreferences.h"
#include "App/NotchPanel/PanelTexts.h"

namespace tessary {

NotchAppearance::NotchAppearance(QObject* parent) : QObject(parent) {
  motionToken_ = ReduceMotionMonitor::shared().observe([this] { Q_EMIT reduceMotionChanged(); });
  transparencyToken_ = ReduceTransparencyMonitor::shared().observe([this] { Q_EMIT surfaceChanged(); });
  // Told before the preference changes: read it on the next turn.
  preferencesToken_ = NotchPreferences::shared().observeWillChange(
      [this] { QMetaObject::invokeMethod(this, [this] { Q_EMIT surfaceChanged(); }, Qt::QueuedConnection); });
}

bool NotchAppearance::frost() const { return qEnvironmentVariableIsSet("TESSARY_NOTCH_FROST"); }

bool NotchAppearance::reduceMotion() const { return ReduceMotionMonitor::shared().isOn(); }

bool NotchAppearance::reduceTransparency() const { return ReduceTransparencyMonitor::shared().isOn(); }

double NotchAppearance::surfaceOpacity() const {
  return panel_texts::surfaceOpacity(reduceTransparency(), NotchPreferences::shared().backgroundOpacity());
}

void NotchAppearance::copyText(const QString& text) const {
  auto* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

}  // namespace tessary
