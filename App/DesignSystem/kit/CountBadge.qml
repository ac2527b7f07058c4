// A count in a small capsule, digits of equal width.
import QtQuick
import Tessary.DesignSystem

Rectangle {
    id: badge
    property int count

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: ThemeCol.chip

    Text {
        id: label
        objectName: "text"
        anchors.centerIn: parent
        text: badge.count.toString()
        font: ThemeStyle.mono(ThemeStyle.countBadge)
        color: ThemeCol.countBadge
    }
}
