// A statistic: an upper-case label, a large number and an optional line
// under it, on a card that takes the accent colour when emphasized.
import QtQuick
import Tessary.DesignSystem

Item {
    id: tile
    property string label
    property string value
    property string sub
    property color accent: ThemeCol.accent
    property bool emphasized

    implicitHeight: column.implicitHeight + 30
    implicitWidth: column.implicitWidth + 32

    Rectangle {
        objectName: "card"
        anchors.fill: parent
        radius: 13
        color: tile.emphasized ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.07) : ThemeCol.card
        border.width: 1
        border.color: tile.emphasized ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.28) : ThemeCol.border
    }
    Column {
        id: column
        x: 16
        y: 15
        width: tile.width - 32
        spacing: 8
        Text {
            text: TYText.upper(tile.label)
            font: ThemeStyle.statLabel
            color: ThemeCol.textSubtle
        }
        Text {
            text: tile.value
            font: ThemeStyle.mono(ThemeStyle.statNumber)
            color: tile.accent
        }
        Text {
            objectName: "sub"
            visible: tile.sub !== ""
            text: tile.sub
            font: ThemeStyle.caption
            color: tile.emphasized ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.7) : ThemeCol.textGhost
        }
    }
}
