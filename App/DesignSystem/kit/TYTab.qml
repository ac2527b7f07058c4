// One underlined tab; the caller says whether it is the current one.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

AbstractButton {
    id: control
    property string title
    property bool selected

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 11
    Accessible.name: title
    Accessible.selected: selected

    contentItem: Item {
        Text {
            id: label
            text: control.title
            font: TYFont.tracked(TYFont.ui(17, control.selected ? Font.Bold : Font.Medium), -0.34)
            color: control.selected ? TYColor.textPrimary : TYColor.textFaint2
            Accessible.ignored: true
        }
        Rectangle {
            objectName: "bar"
            width: parent.width
            height: 2
            y: parent.height - 1
            color: control.selected ? TYColor.textPrimary : "transparent"
        }
    }
    background: Item {}
}
