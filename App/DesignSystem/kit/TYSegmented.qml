// A joined row of segments. `options` is a list of {value, label}; a click
// asks the caller to store that value through `chosen`.
import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Tessary.DesignSystem

Item {
    id: control
    property var selection
    property var options: []
    signal chosen(var value)

    implicitWidth: options.length > 0 ? row.implicitWidth : 0
    implicitHeight: options.length > 0 ? 26 : 0

    // Clipped to the outline's rounded shape through a layer mask.
    Row {
        id: row
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: row.width
                height: row.height
                radius: TYMetric.radiusSegment
            }
        }
        Repeater {
            model: control.options
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: modelData.value === control.selection
                objectName: "segment" + index
                implicitHeight: 26
                implicitWidth: label.implicitWidth + 26
                Accessible.name: modelData.label
                Accessible.selected: selected
                onClicked: control.chosen(modelData.value)
                contentItem: Item {
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: segment.modelData.label
                        font: TYFont.control
                        color: segment.selected ? TYColor.onAccent : TYColor.textTertiary
                        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
                        Accessible.ignored: true
                    }
                }
                background: Rectangle {
                    color: segment.selected ? TYColor.textPrimary : "transparent"
                    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
                }
            }
        }
    }
    Rectangle {
        anchors.fill: row
        radius: TYMetric.radiusSegment
        color: "transparent"
        border.width: 1
        border.color: TYColor.ruleBorder
    }
}
