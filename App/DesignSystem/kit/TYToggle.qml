// The kit's switch. It keeps no state: a click asks the caller to flip its
// value through `toggled`, and the knob follows `isOn` wherever it is set.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

AbstractButton {
    id: control
    property bool isOn
    signal toggled(bool value)

    implicitWidth: 40
    implicitHeight: 22
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: isOn
    Accessible.description: isOn ? "On" : "Off"
    onClicked: control.toggled(!control.isOn)

    background: Rectangle {
        radius: 11
        color: control.isOn ? TYColor.textPrimary : "transparent"
        border.width: 1
        border.color: control.isOn ? "transparent" : TYColor.ruleBorder
        Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 160; easing.type: Easing.OutQuad } }
    }
    contentItem: Item {
        Rectangle {
            objectName: "knob"
            width: 16
            height: 16
            radius: 8
            y: 3
            x: control.isOn ? control.width - width - 2 : 2
            color: control.isOn ? TYColor.onAccent : TYColor.textDim2
            Behavior on x { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
            Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutQuad } }
        }
    }
}
