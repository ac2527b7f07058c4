// Whether the main window shows the first-run flow or the session. The flow
// shows while it is due (forced, else not skipped and not yet finished) and
// until it finishes in this window; while no module has registered a flow
// the session shows and nothing is written.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tessary::shell {

class FirstRunGate : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool showsFirstRun READ showsFirstRun NOTIFY changed)

 public:
  static FirstRunGate& shared();
  static FirstRunGate* create(QQmlEngine*, QJSEngine*);

  bool showsFirstRun() const;
  // The flow's finish: "onboarding.v1.done" written true, the deferred launch
  // work started, and the session shown from now on.
  Q_INVOKABLE void finish();

 Q_SIGNALS:
  void changed();

 private:
  FirstRunGate() = default;
  bool finishedHere_ = false;
};

}  // namespace tessary::shell
