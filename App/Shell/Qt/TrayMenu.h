// The tray icon's menu: dictation and the meeting through the application
// delegate's capture actions (each entry enabled once they are installed and
// named for what it will do when the menu opens), the main window and quitting.
#pragma once

class QMenu;

namespace tessary::shell {

void fillTrayMenu(QMenu& menu);

}  // namespace tessary::shell
