#include "App/Shell/Qt/ShellWindow.h"

#include "App/Shell/Qt/WindowPresenter.h"

namespace tessary::shell {

void ShellWindow::registerMainWindow(QWindow* window) { WindowPresenter::shared().setMainWindow(window); }

}  // namespace tessary::shell
