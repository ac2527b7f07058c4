// Symbol names to icon file URLs for QML (`TYSymbols.url("mic")`).
#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tessary::design {

class TYSymbols : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TYSymbols)
  QML_SINGLETON

 public:
  using QObject::QObject;
  // Empty for an unknown name.
  Q_INVOKABLE QUrl url(const QString& symbolName) const;
};

}  // namespace tessary::design
