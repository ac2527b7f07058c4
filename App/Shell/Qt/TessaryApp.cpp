#include "App/Shell/Qt/TessaryApp.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

#include "App/MeetingLifecycle/AppRoutes.h"
#include "App/MeetingLifecycle/CrashReporter.h"
#include "App/Shell/Qt/FirstRunGate.h"
#include "App/Shell/Qt/InstanceGate.h"
#include "App/Shell/Qt/QuitController.h"
#include "App/Shell/Qt/SharedCoordinators.h"
#include "App/Shell/Qt/TrayMenu.h"
#include "App/Shell/Qt/WindowPresenter.h"
#include "Platform/Qt/RaiseServer.h"

Q_IMPORT_QML_PLUGIN(Tessary_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_NotchPanelPlugin)

namespace tessary::shell {

TessaryApp::TessaryApp(QObject* parent) : QObject(parent), engine_(std::make_unique<QQmlApplicationEngine>()) {
  QApplication::setApplicationName(QStringLiteral("Tessary"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tessary"));
  QApplication::setDesktopFileName(QStringLiteral("ai.brakwell.tessary"));
  // Closing the window hides it; the session and its work live for the process.
  QApplication::setQuitOnLastWindowClosed(false);
  engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));

  QuitController::shared().installSignalHandlers();
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [](QSessionManager& manager) { QuitController::shared().commitData(manager); });

  lifecycle::AppRoutes::shared().setRaiseWindow([] { WindowPresenter::shared().bringForward(); });

  raise_ = new platform::RaiseServer(QString::fromStdString(raiseSocketPathText()), this);
  connect(raise_, &platform::RaiseServer::raiseRequested, this, [] { WindowPresenter::shared().bringForward(); });
}

TessaryApp::~TessaryApp() = default;

int TessaryApp::run() {
  bool failed = false;
  connect(engine_.get(), &QQmlApplicationEngine::objectCreationFailed, this, [&failed] {
    failed = true;
    QCoreApplication::exit(1);
  }, Qt::QueuedConnection);
  engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Tessary/Shell/qml/Main.qml")));
  if (failed || engine_->rootObjects().isEmpty()) {
    std::fputs("tessary: the main window could not be created\n", stderr);
    return 1;
  }
  if (!raise_->listen()) {
    std::fprintf(stderr, "tessary: a second launch cannot reach this one: %s\n", raise_->errorString().toUtf8().constData());
  }
  installTray();
  // While the first-run flow shows, it starts the deferred work when it finishes.
  if (!FirstRunGate::shared().showsFirstRun()) launchCoordinator().start();
  const int status = QApplication::exec();
  // The run ended cleanly: the next launch reports no unclean shutdown.
  lifecycle::crash::markCleanExit();
  return status;
}

void TessaryApp::installTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(QIcon::fromTheme(QStringLiteral("audio-x-generic-symbolic")), this);
  auto* menu = new QMenu();
  connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
  fillTrayMenu(*menu);
  tray_->setContextMenu(menu);
  tray_->setToolTip(QStringLiteral("Tessary"));
  tray_->show();
}

}  // namespace tessary::shell
