// The kit's text-only button; its padding answers clicks too.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

AbstractButton {
    id: control
    property string title

    implicitHeight: 30
    implicitWidth: label.implicitWidth + 12
    Accessible.name: title

    contentItem: Item {
        Text {
            id: label
            anchors.centerIn: parent
            text: control.title
            font: TYFont.control
            color: TYColor.textTertiary
            Accessible.ignored: true
        }
    }
    background: Item {}
}
