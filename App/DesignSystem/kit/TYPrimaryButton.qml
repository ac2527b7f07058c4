// The kit's filled button: optional symbol and title on the primary ink.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

AbstractButton {
    id: control
    property string title
    property string symbol

    implicitHeight: 30
    implicitWidth: row.implicitWidth + 28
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
                size: 12
                color: TYColor.onAccent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.title
                font: TYFont.tracked(TYFont.button, -0.145)
                color: TYColor.onAccent
                Accessible.ignored: true
            }
        }
    }
    background: Rectangle {
        radius: 7
        color: TYColor.textPrimary
    }
}
