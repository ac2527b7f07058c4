// Stops the live dictation or the meeting.
import QtQuick
import Tessary.DesignSystem
import Tessary.NotchPanel

PanelButton {
    id: stop
    required property RedesignPanelController controller
    accessibleName: "Stop"
    help: "Stop"
    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 8
    onClicked: controller.stop()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.1)
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.16)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Rectangle {
            width: 6; height: 6; radius: 3
            anchors.verticalCenter: parent.verticalCenter
            color: PanelStyle.red
            Accessible.ignored: true
        }
        PanelText { text: "Stop"; font: PanelStyle.tag; color: Qt.rgba(1, 1, 1, 0.92) }
    }
}
