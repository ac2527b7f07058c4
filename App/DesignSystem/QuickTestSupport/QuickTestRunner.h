// The main of every Qt Quick Test runner of the application: the QML modules
// are found, static plugins are the caller's to import, and any warning or
// critical message (a QML binding error, a missing type) fails the run.
#pragma once

#include <functional>

class QQmlEngine;

namespace tessary::quicktest {

// Runs the tst_*.qml files of `sourceDir`. `prepare` is called with each
// engine before the tests load (to install fakes).
int runQuickTests(int argc, char** argv, const char* name, const char* sourceDir,
                  std::function<void(QQmlEngine&)> prepare = {});

}  // namespace tessary::quicktest
