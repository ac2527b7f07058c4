// Every list row's frame: vertical padding, the selection bar and inset, the
// hairline under it. The row's content goes inside.
import QtQuick
import Tessary.DesignSystem

Item {
    id: row
    property bool selected
    default property alias content: slot.data
    signal clicked()

    implicitHeight: slot.childrenRect.height + 2 * TYMetric.rowPaddingV
    implicitWidth: slot.childrenRect.width + TYMetric.selectionInset

    Item {
        id: slot
        x: row.selected ? TYMetric.selectionInset : 0
        y: TYMetric.rowPaddingV
        width: row.width - TYMetric.selectionInset
        height: childrenRect.height
        Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        objectName: "selectionBar"
        width: TYMetric.selectionBarWidth
        height: row.height
        color: TYColor.textPrimary
        opacity: row.selected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: TYColor.ruleHairline
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.clicked()
    }
}
