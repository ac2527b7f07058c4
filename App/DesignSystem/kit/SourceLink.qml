// A source named with a small north-east arrow; a label, not a button.
import QtQuick
import Tessary.DesignSystem

Row {
    id: link
    property string text

    spacing: 3
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2197"
        font: TYFont.ui(8, Font.DemiBold)
        color: ThemeCol.textGhost
        Accessible.ignored: true
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: link.text
        font: ThemeStyle.meta
        color: ThemeCol.textGhost
    }
}
