// The microphone button beside a text field of the application (the search
// field, the chat composer). The owner binds the voice-input state and
// answers `toggled` with the controller's toggle.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem
import Tessary.Dictation

AbstractButton {
    id: control
    property real size: 22
    property bool listening: false
    property bool starting: false
    property bool permissionDenied: false
    readonly property bool active: listening || starting
    readonly property string helpText: MicButtonWords.help(active, permissionDenied)
    signal toggled()

    implicitWidth: size
    implicitHeight: size
    opacity: starting ? 0.65 : 1
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: helpText
    Accessible.name: MicButtonWords.accessibilityLabel(active)
    Accessible.description: MicButtonWords.accessibilityValue(active)
    onClicked: toggled()

    background: Rectangle {
        radius: width / 2
        color: control.active ? TYColor.accent : "transparent"
        border.width: 1
        border.color: control.active ? "transparent" : TYColor.ruleBorder
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    contentItem: Item {
        TYSymbol {
            anchors.centerIn: parent
            name: control.active ? "mic.fill" : "mic"
            size: control.size < 28 ? 11 : 13
            color: control.active ? TYColor.onAccent : TYColor.textTertiary
        }
    }
}
