// A plain, borderless button of the drawer: the whole rectangle is the hit
// area, the title is its accessible name, `help` its tooltip.
import QtQuick
import QtQuick.Controls
import Tessary.NotchPanel

Item {
    id: button
    property string accessibleName
    property string help
    property bool selected: false
    readonly property bool hovered: area.containsMouse
    signal clicked()

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.selectable: selected
    Accessible.selected: selected
    Accessible.onPressAction: if (enabled) button.clicked()

    ToolTip.visible: help !== "" && area.containsMouse
    ToolTip.text: help
    ToolTip.delay: 700

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
