// The window's one control for starting and stopping a capture.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Tessary.DesignSystem
import Tessary.Shell

AbstractButton {
    id: button
    property alias screen: captureState.screen

    CaptureButtonModel {
        id: captureState
        onChooseFileRequested: importPanel.open()
    }

    // One recording at a time, audio or video only; it never blocks the window.
    FileDialog {
        id: importPanel
        objectName: "importPanel"
        title: "Import Recording"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Audio and video recordings (*.wav *.mp3 *.m4a *.aac *.aif *.aiff *.caf *.flac *.ogg *.mp4 *.m4v *.mov)"]
        onAccepted: captureState.importChosenFile(selectedFile)
    }

    objectName: "captureButton"
    enabled: captureState.enabled
    opacity: captureState.opacity
    implicitHeight: 26
    leftPadding: 13
    rightPadding: 13
    Accessible.name: captureState.label
    ToolTip.visible: hovered
    ToolTip.text: captureState.tooltip
    onClicked: captureState.press()

    contentItem: Row {
        spacing: 6
        TYSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: captureState.icon
            size: 11
            color: TYColor.onAccent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: captureState.label
            font: TYFont.tracked(TYFont.button, TYTracking.rowTitle)
            color: TYColor.onAccent
        }
    }
    background: Rectangle {
        radius: TYMetric.radiusControl
        color: captureState.running ? TYColor.accent : TYColor.textPrimary
    }
}
