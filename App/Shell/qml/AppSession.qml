// The window's working content: ambient background, title bar on top, the
// sidebar beside the screen host.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.Shell

Item {
    id: session

    AppModel {
        id: appModel
    }

    AmbientBackground {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TitleBar {
            id: titleBar
            Layout.fillWidth: true
            model: appModel
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Sidebar {
                Layout.fillHeight: true
                model: appModel
            }

            ScreenHost {
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: appModel
            }
        }
    }

    QuitGuard {
        anchors.centerIn: parent
    }
    SourceAlert {
        anchors.centerIn: parent
    }

    Shortcut {
        sequence: "Ctrl+K"
        context: Qt.ApplicationShortcut
        onActivated: Routes.requestSearchFocus()
    }
    Shortcut {
        sequence: "Ctrl+Alt+S"
        context: Qt.ApplicationShortcut
        onActivated: titleBar.toggleSidebar()
    }
    Shortcut {
        sequence: "Ctrl+,"
        context: Qt.ApplicationShortcut
        onActivated: appModel.screen = "settings"
    }
    Shortcut {
        sequence: StandardKey.Quit
        context: Qt.ApplicationShortcut
        onActivated: Termination.requestQuit()
    }
}
