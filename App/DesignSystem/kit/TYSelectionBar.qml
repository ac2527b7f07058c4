// Marks a selected row: its content moves 10 points inward and a 2-point bar
// fades in at the leading edge (0.12 s ease-out).
import QtQuick
import Tessary.DesignSystem

Item {
    id: bar
    property bool isSelected
    default property alias content: slot.data

    implicitWidth: slot.childrenRect.width + TYMetric.selectionInset
    implicitHeight: slot.childrenRect.height

    Item {
        id: slot
        objectName: "content"
        x: bar.isSelected ? TYMetric.selectionInset : 0
        width: bar.width - TYMetric.selectionInset
        height: bar.height
        Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        width: TYMetric.selectionBarWidth
        height: bar.height
        color: TYColor.textPrimary
        opacity: bar.isSelected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
}
