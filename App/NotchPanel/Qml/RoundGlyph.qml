// A symbol in a faint circle: the island's chevron and the close control.
import QtQuick
import Tessary.DesignSystem
import Tessary.NotchPanel

PanelButton {
    id: glyph
    property string symbol
    property real glyphSize: 9
    property real diameter: 20
    implicitWidth: diameter
    implicitHeight: diameter

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.1)
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.16)
    }
    TYSymbol {
        anchors.centerIn: parent
        name: glyph.symbol
        size: glyph.glyphSize
        color: Qt.rgba(1, 1, 1, 0.7)
    }
}
