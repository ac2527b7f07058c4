// Process CPU of the notch panel over 20 s of a live dictation (a caption
// every 0.25 s, the elapsed-time tick, the level bars) shown in its overlay
// window, next to the same writes while the panel is hidden. Needs an X
// display (scripts/test-services.sh starts one).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "App/Dictation/NotchPreferences.h"
#include "App/NotchPanel/Qml/OverlayPanelWindow.h"
#include "App/NotchPanel/Qt/QtPanelScheduler.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "App/NotchPanel/Qt/RedesignPanelHosting.h"
#include "Platform/X11/OverlayWindow.h"

Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_NotchPanelPlugin)

namespace tessary {
namespace {

double processSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the event loop (blocking between events) for a while.
void runFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// CPU seconds spent while the dictation writes run for `seconds`.
double dictate(RedesignPanelController& controller, int seconds) {
  int step = 0;
  QString caption;
  QTimer captions;
  QObject::connect(&captions, &QTimer::timeout, [&] {
    caption += QStringLiteral("word%1 ").arg(step++);
    controller.setCaption(caption);
    controller.setPhase(DictatePhase::inserting);
  });
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    int elapsed = step / 4;
    controller.setElapsed(QString::asprintf("%d:%02d", elapsed / 60, elapsed % 60));
  });
  captions.start(250);
  ticks.start(1000);
  double start = processSeconds();
  runFor(seconds * 1000);
  return processSeconds() - start;
}

void BM_NotchPanelShownVersusHidden(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "notch-bench";
  static char* argv[] = {name, nullptr};
  static auto* app = new QGuiApplication(argc, argv);
  (void)app;
  if (!platform::x11::hasX11Display()) {
    state.SkipWithError("needs an X display");
    return;
  }
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  NotchPreferences preferences(std::make_shared<MemoryPreferenceStore>());
  RedesignPanelController controller;
  RedesignPanelHosting host(&controller, overlayPanelWindowFactory(engine), std::make_shared<QtPanelScreens>(),
                            std::make_shared<QtPanelScheduler>(&controller), preferences, Clock::current());
  double shown = 0;
  double hidden = 0;
  for (auto _ : state) {
    controller.resetTransientState();
    controller.setPhase(DictatePhase::listening);
    controller.setHandsFree(true);
    host.show();
    runFor(1000);
    shown = dictate(controller, 20);
    host.hide();
    runFor(1000);
    controller.setPhase(DictatePhase::listening);
    hidden = dictate(controller, 20);
  }
  state.counters["cpu_shown_s"] = shown;
  state.counters["cpu_hidden_s"] = hidden;
  state.counters["shown_per_hidden"] = hidden > 0 ? shown / hidden : 0;
  state.counters["cpu_shown_percent"] = shown / 20 * 100;
}
BENCHMARK(BM_NotchPanelShownVersusHidden)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tessary
