// What the main window's QML tells the shell: which window is the main one.
#pragma once

#include <QObject>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace tessary::shell {

class ShellWindow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE void registerMainWindow(QWindow* window);
};

}  // namespace tessary::shell
