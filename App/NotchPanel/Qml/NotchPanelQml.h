// What the QML drawer sees beyond its controller: the surface's inputs (the
// frost switch, the notch preferences and the two accessibility monitors),
// the clipboard, and the controller and host types.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

#include "App/Dictation/ChangeObservers.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "App/NotchPanel/Qt/RedesignPanelHosting.h"

namespace tessary {

class NotchAppearance : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(NotchAppearance)
  QML_SINGLETON
  // "TESSARY_NOTCH_FROST" present in the environment, whatever its value.
  Q_PROPERTY(bool frost READ frost CONSTANT)
  Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
  Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY surfaceChanged)
  Q_PROPERTY(double surfaceOpacity READ surfaceOpacity NOTIFY surfaceChanged)

 public:
  explicit NotchAppearance(QObject* parent = nullptr);

  bool frost() const;
  bool reduceMotion() const;
  bool reduceTransparency() const;
  double surfaceOpacity() const;
  // Clears the clipboard and puts `text` on it.
  Q_INVOKABLE void copyText(const QString& text) const;

 Q_SIGNALS:
  void reduceMotionChanged();
  void surfaceChanged();

 private:
  ChangeObservers::Token motionToken_;
  ChangeObservers::Token transparencyToken_;
  ChangeObservers::Token preferencesToken_;
};

struct RedesignPanelControllerForeign {
  Q_GADGET
  QML_FOREIGN(tessary::RedesignPanelController)
  QML_NAMED_ELEMENT(RedesignPanelController)
};

struct RedesignPanelHostingForeign {
  Q_GADGET
  QML_FOREIGN(tessary::RedesignPanelHosting)
  QML_NAMED_ELEMENT(RedesignPanelHosting)
  QML_UNCREATABLE("The panel host is made by the application.")
};

}  // namespace tessary
