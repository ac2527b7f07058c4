// The dictation pill: a status mark, one or two lines of status and, for
// every mode but the raw one, the mode's chip. Hosted in a frameless panel
// without focus near the bottom of the screen.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.Dictation

Rectangle {
    id: root
    required property DictationPillViewModel viewModel
    implicitWidth: 260
    implicitHeight: 52
    radius: 14
    // Translucent fill in place of the material blur.
    color: Qt.rgba(0.12, 0.12, 0.12, 0.92)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8

        Item {
            objectName: "mark"
            property string kind: root.viewModel.mark
            implicitWidth: 16
            implicitHeight: 16
            TYSymbol {
                anchors.centerIn: parent
                visible: ["inserted", "copied", "warning"].indexOf(parent.kind) >= 0
                name: parent.kind === "inserted" ? "checkmark.circle.fill"
                    : parent.kind === "copied" ? "doc.on.clipboard" : "exclamationmark.triangle.fill"
                size: 14
                color: parent.kind === "inserted" ? "#34c759"
                     : parent.kind === "copied" ? DS.secondaryLabel : DS.signalRecording
            }
            Rectangle {
                anchors.centerIn: parent
                visible: parent.kind === "idle" || parent.kind === "listening"
                width: 8; height: 8; radius: 4
                color: parent.kind === "listening" ? DS.signalListening : DS.secondaryLabel
            }
            BusyIndicator { anchors.centerIn: parent; width: 16; height: 16; visible: parent.kind === "progress"; running: visible }
        }
        Text {
            objectName: "status"
            Layout.fillWidth: true
            text: root.viewModel.statusText
            font: ThemeStyle.body
            color: DS.label
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        ModeChip {
            objectName: "modeChip"
            visible: root.viewModel.showsModeChip
            name: root.viewModel.modeName
        }
    }
}
