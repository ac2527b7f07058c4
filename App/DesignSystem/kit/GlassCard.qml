// A card surface: a filled rounded rectangle with a 1-point border inside its
// edge. The card's content goes inside; its size is the content's.
import QtQuick
import Tessary.DesignSystem

Item {
    id: card
    property real radius: ThemeRadius.card
    property color fill: ThemeCol.card
    property color border: ThemeCol.border
    default property alias content: slot.data

    implicitWidth: slot.childrenRect.width
    implicitHeight: slot.childrenRect.height

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: card.fill
    }
    Item {
        id: slot
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: "transparent"
        border.width: 1
        border.color: card.border
    }
}
