// An upper-cased section label with an optional symbol, in one colour.
import QtQuick
import Tessary.DesignSystem

Row {
    id: label
    property string text
    property string icon
    property color color: ThemeCol.textLabel

    spacing: 6
    TYSymbol {
        anchors.verticalCenter: parent.verticalCenter
        visible: label.icon !== ""
        name: label.icon
        size: 10
        color: label.color
    }
    Text {
        objectName: "text"
        anchors.verticalCenter: parent.verticalCenter
        text: TYText.upper(label.text)
        font: ThemeStyle.sectionLabel
        color: label.color
    }
}
