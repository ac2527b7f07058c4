// The window's working content: ambient background, title bar on top, the
// sidebar beside the screen host; over them the session's layers, alerts and
// the models-required sheet.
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

    SessionLayers {
        anchors.fill: parent
        model: appModel
    }

    QuitGuard {
        anchors.centerIn: parent
    }
    SourceAlert {
        anchors.centerIn: parent
    }
    IndexAlert {
        anchors.centerIn: parent
        model: appModel
    }
    ModelsRequiredHost {
        model: appModel
    }

    Component.onCompleted: appModel.sessionAppeared()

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
