// The label of every small drawer button: a capsule, accent for the primary.
import QtQuick
import Tessary.DesignSystem
import Tessary.NotchPanel

PanelButton {
    id: pill
    property string title
    property bool primary: false
    accessibleName: title
    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 8

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: pill.primary ? TYColor.accent : Qt.rgba(1, 1, 1, 0.1)
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, pill.primary ? 0 : 0.16)
    }
    PanelText {
        id: label
        anchors.centerIn: parent
        text: pill.title
        font: PanelStyle.tag
        color: pill.primary ? TYColor.onAccent : TYColor.textSecondary
    }
}
