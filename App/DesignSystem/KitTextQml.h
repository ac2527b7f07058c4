// The kit's derived texts for QML: `TYText.upper(text)`, `TYText.initials(name)`,
// `TYText.avatarInitials(name)`, `TYText.gutter(n)`.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tessary::design {

class TYText : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TYText)
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString upper(const QString& text) const;
  Q_INVOKABLE QString initials(const QString& name) const;
  Q_INVOKABLE QString avatarInitials(const QString& name) const;
  Q_INVOKABLE QString gutter(qint64 n) const;
  Q_INVOKABLE QString themeAvatarInitials(const QString& name) const;
  Q_INVOKABLE int avatarPaletteIndex(const QString& initials) const;
  // The title an edit hands on; empty when the edit changes nothing.
  Q_INVOKABLE QString committedTitle(const QString& draft, const QString& text) const;
};

}  // namespace tessary::design
