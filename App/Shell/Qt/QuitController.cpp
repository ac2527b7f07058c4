#include "App/Shell/Qt/QuitController.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include "App/Shell/Qt/WindowPresenter.h"

namespace tessary::shell {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number) {
  const char byte = static_cast<char>(number);
  const int saved = errno;
  (void)!::write(signalPipe[1], &byte, 1);
  errno = saved;
}

TerminationCoordinator::Scheduler qtScheduler() {
  return [](std::chrono::milliseconds after, std::function<void()> fn) -> std::function<void()> {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
      timer->deleteLater();
      fn();
    });
    timer->start(after);
    QPointer<QTimer> guard(timer);
    return [guard] {
      if (guard) {
        guard->stop();
        guard->deleteLater();
      }
    };
  };
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QuitController::QuitController() : coordinator_(qtScheduler()) {
  coordinator_.onUnfinishedChanged = [this] { Q_EMIT unfinishedChanged(); };
}

QuitController& QuitController::shared() {
  static QuitController* controller = new QuitController();
  return *controller;
}

QuitController* QuitController::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
  return &shared();
}

QStringList QuitController::unfinished() const {
  QStringList texts;
  for (const std::string& text : coordinator_.unfinished()) texts.append(q(text));
  return texts;
}

QString QuitController::guardTitle() const { return QString::fromUtf8(kQuitGuardTitle); }

QString QuitController::guardMessage() const { return q(quitGuardMessage(coordinator_.unfinished())); }

void QuitController::requestQuit() {
  const auto reply = coordinator_.shouldTerminate([](bool mayTerminate) {
    if (mayTerminate) {
      QCoreApplication::quit();
    } else {
      WindowPresenter::shared().bringForward();
    }
  });
  if (reply == TerminationCoordinator::Reply::now) QCoreApplication::quit();
}

void QuitController::clearUnfinished() { coordinator_.clearUnfinished(); }

void QuitController::installSignalHandlers() {
  if (signalNotifier_) return;
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
    char byte;
    while (::read(signalPipe[0], &byte, 1) == 1) {
    }
    requestQuit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
}

void QuitController::commitData(QSessionManager& manager) {
  if (!coordinator_.hasActiveWork()) return;
  manager.cancel();
  requestQuit();
}

}  // namespace tessary::shell
