#include "App/DesignSystem/QuickTestSupport/QuickTestRunner.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>
#include <atomic>
#include <cstdio>

namespace tessary::quicktest {

namespace {

std::atomic<int> warnings{0};
QtMessageHandler previous = nullptr;

void failOnWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg || type == QtCriticalMsg) {
    ++warnings;
    std::fprintf(stderr, "FAIL! a warning during the Quick tests: %s\n", message.toUtf8().constData());
  }
  if (previous) previous(type, context, message);
}

class Setup : public QObject {
  Q_OBJECT
 public:
  explicit Setup(std::function<void(QQmlEngine&)> prepare) : prepare_(std::move(prepare)) {}

 public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (prepare_) prepare_(*engine);
  }

 private:
  std::function<void(QQmlEngine&)> prepare_;
};

}  // namespace

int runQuickTests(int argc, char** argv, const char* name, const char* sourceDir,
                  std::function<void(QQmlEngine&)> prepare) {
  previous = qInstallMessageHandler(failOnWarnings);
  Setup setup(std::move(prepare));
  const int status = quick_test_main_with_setup(argc, argv, name, sourceDir, &setup);
  if (warnings.load() > 0) {
    std::fprintf(stderr, "%d warning(s) during the Quick tests\n", warnings.load());
    return status != 0 ? status : 1;
  }
  return status;
}

}  // namespace tessary::quicktest

#include "QuickTestRunner.moc"
