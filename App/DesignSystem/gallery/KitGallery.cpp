// Renders the design kit's controls to a PNG: kit_gallery <file.png>.
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

#include "App/DesignSystem/FontRegistry.h"

Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kit_gallery <file.png>\n", stderr);
    return 2;
  }
  QGuiApplication app(argc, argv);
  tessary::design::registerBundledFonts();
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine.load(QUrl::fromLocalFile(QStringLiteral(KIT_GALLERY_QML)));
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  int status = 1;
  QTimer::singleShot(800, [&] {
    status = window->grabWindow().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    QCoreApplication::quit();
  });
  QGuiApplication::exec();
  return status;
}
