// The kit's outlined button.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

AbstractButton {
    id: control
    property string title
    property string symbol

    implicitHeight: 30
    implicitWidth: row.implicitWidth + 26
    Accessible.name: title

    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            TYSymbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol !== ""
                name: control.symbol
                size: 11
                color: TYColor.textStrong
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.title
                font: TYFont.control
                color: TYColor.textStrong
                Accessible.ignored: true
            }
        }
    }
    background: Rectangle {
        radius: 7
        color: "transparent"
        border.color: TYColor.ruleBorder
        border.width: 1
    }
}
