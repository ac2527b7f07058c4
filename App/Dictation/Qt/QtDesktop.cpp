#include "App/Dictation/Qt/QtDesktop.h"

#include "App/Dictation/Desktop/DesktopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QVariant>

namespace tessary::dictation {

void installQtDesktopWait() {
  installDesktopWait([](std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < duration.count());
  });
}

TypingContext qtTypingContext() {
  if (!qGuiApp) return TypingContext{.headless = true};
  TypingContext context;
  context.ownAppActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
  context.showsModalWindow = QGuiApplication::modalWindow() != nullptr;
  // A focused item that edits text: it has a text and is not read-only.
  if (QObject* focus = QGuiApplication::focusObject()) {
    const QVariant readOnly = focus->property("readOnly");
    context.editableFieldFocused = focus->property("text").isValid() && !(readOnly.isValid() && readOnly.toBool());
  }
  return context;
}

}  // namespace tessary::dictation
