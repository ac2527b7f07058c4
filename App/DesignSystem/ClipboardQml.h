// The clipboard for QML: `TYClipboard.copyPlainText(text)` replaces whatever
// it held with the plain text.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tessary::design {

class TYClipboard : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TYClipboard)
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE void copyPlainText(const QString& text) const;
  Q_INVOKABLE QString plainText() const;
};

}  // namespace tessary::design
