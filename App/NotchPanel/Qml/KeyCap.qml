import QtQuick
import Tessary.DesignSystem
import Tessary.NotchPanel

Rectangle {
    property string key: "esc"
    implicitWidth: cap.implicitWidth + 8
    implicitHeight: cap.implicitHeight + 2
    radius: 3
    color: Qt.rgba(1, 1, 1, 0.08)
    PanelText { id: cap; anchors.centerIn: parent; text: parent.key; font: PanelStyle.tag; color: TYColor.textSecondary }
}
