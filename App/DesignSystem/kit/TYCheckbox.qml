// A round or square tick box; it shows `done` and calls back on a click. Lays
// out as 20 by 20 but answers clicks over 30 by 30.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

Item {
    id: box
    property bool square: false
    property bool done: false
    signal clicked()

    implicitWidth: 20
    implicitHeight: 20

    Rectangle {
        anchors.fill: parent
        radius: box.square ? TYMetric.radiusCheckbox : width / 2
        color: box.done ? TYColor.textPrimary : "transparent"
        border.width: 1.5
        border.color: box.done ? "transparent" : TYColor.ruleStrong
    }
    Text {
        anchors.centerIn: parent
        visible: box.done
        text: "\u2713"
        font: TYFont.ui(11, Font.Bold)
        color: TYColor.onAccent
        Accessible.ignored: true
    }
    AbstractButton {
        objectName: "hitArea"
        anchors.centerIn: parent
        width: 30
        height: 30
        background: Item {}
        Accessible.role: Accessible.CheckBox
        Accessible.name: box.done ? "Mark as not done" : "Mark as done"
        Accessible.description: box.done ? "Done" : "Not done"
        onClicked: box.clicked()
    }
}
