// The main window. Closing it hides it: the session and any capture in
// progress live for the process; a second launch, the tray or Ctrl+K brings
// it back.
import QtQuick
import QtQuick.Window
import Tessary.DesignSystem
import Tessary.Shell

Window {
    id: window
    title: "Tessary"
    width: TYMetric.windowWidth
    height: TYMetric.windowMaxH
    minimumWidth: 1120
    minimumHeight: 760
    color: TYColor.windowBg
    visible: true

    onClosing: function(close) {
        close.accepted = false
        window.hide()
    }

    Component.onCompleted: ShellWindow.registerMainWindow(window)

    // The first-run flow while it is due, else the session.
    Loader {
        objectName: "rootContent"
        anchors.fill: parent
        sourceComponent: FirstRunGate.showsFirstRun ? firstRun : session
    }
    Component {
        id: session
        AppSession {}
    }
    Component {
        id: firstRun
        Loader {
            source: ScreenRegistry.layerComponent("firstRunFlow")
        }
    }
}
