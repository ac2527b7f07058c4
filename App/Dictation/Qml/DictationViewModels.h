// The dictation pill's and the notch drawer's state for QML. The pill follows
// a dictation controller; the drawer's model is written by whoever drives it
// (the demonstration switch), and opens 20 ms after each show.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "App/Dictation/DictationController.h"
#include "App/Dictation/PillPresentation.h"

namespace tessary::dictation {

class DictationPillViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString mark READ mark NOTIFY changed)
  Q_PROPERTY(bool showsModeChip READ showsModeChip NOTIFY changed)
  Q_PROPERTY(QString modeName READ modeName NOTIFY changed)

 public:
  explicit DictationPillViewModel(QObject* parent = nullptr);

  // Follows the controller from now on (it must outlive this object).
  void follow(DictationController& controller);

  QString statusText() const { return QString::fromStdString(presentation_.statusText); }
  QString mark() const;
  bool showsModeChip() const { return presentation_.showsModeChip; }
  QString modeName() const { return QString::fromStdString(modeName_); }

  // The controller's fields as the pill reads them ("success", "error",
  // "hidden", "invoked", "listening", "transcribing").
  Q_INVOKABLE void show(const QString& state, const QString& text, const QString& modeName, bool copied);

 Q_SIGNALS:
  void changed();

 private:
  void present(const DictationState& state, const std::string& modeName, bool copied);

  PillPresentation presentation_ = PillPresentation::of(DictationState{}, "Raw", false);
  std::string modeName_ = "Raw";
};

class NotchDrawerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString state READ state WRITE setState NOTIFY changed)
  Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY changed)
  Q_PROPERTY(bool open READ open NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY changed)
  Q_PROPERTY(QString mark READ mark NOTIFY changed)
  Q_PROPERTY(double notchWidth READ notchWidth WRITE setNotchWidth NOTIFY changed)
  Q_PROPERTY(double tabWidth READ tabWidth NOTIFY changed)

 public:
  explicit NotchDrawerModel(QObject* parent = nullptr);

  QString state() const { return state_; }
  void setState(const QString& state);
  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  bool open() const { return open_; }
  QString text() const;
  QString accessibilityValue() const;
  QString mark() const;
  double notchWidth() const { return notchWidth_; }
  void setNotchWidth(double width);
  double tabWidth() const { return drawerTabWidth(notchWidth_); }

  // Shows the drawer closed, then opens it 20 ms later (a second call
  // restarts the wait).
  Q_INVOKABLE void reveal();

 Q_SIGNALS:
  void changed();

 private:
  DrawerPresentation presentation() const;

  QString state_ = "hidden";
  QString caption_;
  bool open_ = false;
  double notchWidth_ = 200;
  QTimer opening_;
};

}  // namespace tessary::dictation
