// A plain button with the module's interaction: a hover fill (0.12 s fade),
// a press scale and dimming that move with the standard motion, and the
// pointing hand while enabled. The label goes inside.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

AbstractButton {
    id: control
    property color hoverFill: ThemeCol.navHover
    property real cornerRadius: 6
    property real pressScale: 0.97
    property bool fillOnHover: true
    default property alias label: slot.data

    implicitWidth: slot.childrenRect.width
    implicitHeight: slot.childrenRect.height
    scale: down ? pressScale : 1
    opacity: down ? 0.85 : 1
    Behavior on scale { NumberAnimation { duration: TYMotion.duration; easing: TYMotion.easing } }
    Behavior on opacity { NumberAnimation { duration: TYMotion.duration; easing: TYMotion.easing } }

    HoverHandler {
        id: hover
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    background: Rectangle {
        objectName: "hoverFill"
        radius: control.cornerRadius
        color: control.fillOnHover && hover.hovered && control.enabled ? control.hoverFill : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    contentItem: Item {
        Item {
            id: slot
            anchors.fill: parent
        }
    }
}
