// Qt Quick tests of the notch drawer. A `CallbackRecorder` installs the
// controller's callbacks and records each call, so the tests see what the
// drawer asks of the application.
#include <QDir>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <gio/gio.h>

#include "App/DesignSystem/QuickTestSupport/QuickTestRunner.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"

Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_NotchPanelPlugin)

namespace tessary {

class CallbackRecorder : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
 public:
  QStringList calls() const { return calls_; }

  Q_INVOKABLE void attach(QObject* object) {
    auto* c = qobject_cast<RedesignPanelController*>(object);
    if (!c) return;
    auto record = [this, c](const QString& call) {
      // What the card had set by the time the call arrived.
      calls_.append(call + (c->resultActedOn() ? " [acted]" : ""));
      Q_EMIT callsChanged();
    };
    c->onRequestMode = [record](RedesignPanel::Mode m) {
      record("requestMode:" + QString::fromUtf8(RedesignPanel::rawValue(m).data()));
    };
    c->onCollapse = [record] { record("collapse"); };
    c->onDownloadSpeechModel = [record] { record("downloadSpeechModel"); };
    c->onStop = [record] { record("stop"); };
    c->onDismiss = [record] { record("dismiss"); };
    c->onUndoReplacement = [record] { record("undo"); };
    c->onCopyTransformed = [record] { record("copyTransformed"); };
    c->onRewriteAction = [record](const QString& a) { record("rewrite:" + a); };
    c->onPolish = [record] { record("polish"); };
    c->onRewriteResult = [record] { record("rewriteResult"); };
    c->onMoreActions = [record](const QString& a) { record("more:" + a); };
    c->onDone = [record] { record("done"); };
    c->onAmbientAction = [record](const QString& a) { record("ambient:" + a); };
    c->onStartScribe = [record] { record("startScribe"); };
    c->onDismissOffer = [record] { record("dismissOffer"); };
    c->callbacksInstalled();
  }
  // The desktop's animation switch (GSettings, in-memory backend in tests).
  Q_INVOKABLE void setDesktopAnimations(bool enabled) {
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", enabled);
    g_settings_sync();
    g_object_unref(settings);
  }
  Q_INVOKABLE void clear() {
    calls_.clear();
    Q_EMIT callsChanged();
  }

 Q_SIGNALS:
  void callsChanged();

 private:
  QStringList calls_;
};

}  // namespace tessary

int main(int argc, char** argv) {
  qmlRegisterType<tessary::CallbackRecorder>("Tessary.NotchPanel.Testing", 1, 0, "CallbackRecorder");
  return tessary::quicktest::runQuickTests(argc, argv, "NotchPanel", QUICK_TEST_SOURCE_DIR, [](QQmlEngine& engine) {
    QDir().mkpath(QStringLiteral(NOTCH_SCREENSHOT_DIR));
    engine.rootContext()->setContextProperty(QStringLiteral("screenshotDir"), QStringLiteral(NOTCH_SCREENSHOT_DIR));
  });
}

#include "QuickTestMain.moc"
