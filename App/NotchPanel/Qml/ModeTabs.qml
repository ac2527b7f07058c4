// One tab per mode; a locked tab shows its reason instead of opening.
import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Tessary.DesignSystem
import Tessary.NotchPanel

RowLayout {
    id: tabs
    required property RedesignPanelController controller
    signal locked(string reason)
    signal opened()
    readonly property var modes: [
        { mode: "dictate", title: "Dictate", symbol: "mic.fill" },
        { mode: "command", title: "Rewrite", symbol: "wand.and.stars" },
        { mode: "recall", title: "Recall", symbol: "brain" },
        { mode: "ambient", title: "Meeting", symbol: "dot.radiowaves.left.and.right" }
    ]
    spacing: 0

    Repeater {
        model: tabs.modes
        PanelButton {
            id: tab
            required property var modelData
            required property int index
            readonly property string reason: tabs.controller.lockReasons[index]
            objectName: "tab-" + modelData.mode
            selected: tabs.controller.mode === modelData.mode
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: column.implicitHeight + 20
            accessibleName: reason !== "" ? modelData.title + ". Unavailable. " + reason : modelData.title
            help: reason !== "" ? reason : modelData.title
            onClicked: {
                if (reason !== "") {
                    tabs.locked(reason)
                } else {
                    tabs.opened()
                    tabs.controller.requestMode(modelData.mode)
                }
            }
            readonly property color tint: reason !== "" ? Qt.rgba(TYColor.textDim.r, TYColor.textDim.g, TYColor.textDim.b, 0.5)
                                        : selected ? TYColor.textPrimary : TYColor.textDim
            // The outer tabs round their bottom corner with the card's.
            Shape {
                id: fill
                anchors.fill: parent
                visible: tab.selected
                readonly property real leftRadius: tab.index === 0 ? 26 : 0
                readonly property real rightRadius: tab.index === tabs.modes.length - 1 ? 26 : 0
                ShapePath {
                    strokeWidth: 0
                    strokeColor: "transparent"
                    fillColor: Qt.rgba(TYColor.accent.r, TYColor.accent.g, TYColor.accent.b, 0.18)
                    startX: 0; startY: 0
                    PathLine { x: fill.width; y: 0 }
                    PathLine { x: fill.width; y: fill.height - fill.rightRadius }
                    PathArc { x: fill.width - fill.rightRadius; y: fill.height; radiusX: fill.rightRadius; radiusY: fill.rightRadius }
                    PathLine { x: fill.leftRadius; y: fill.height }
                    PathArc { x: 0; y: fill.height - fill.leftRadius; radiusX: fill.leftRadius; radiusY: fill.leftRadius }
                    PathLine { x: 0; y: 0 }
                }
            }
            Column {
                id: column
                anchors.centerIn: parent
                spacing: 3
                TYSymbol { anchors.horizontalCenter: parent.horizontalCenter; name: tab.modelData.symbol; size: 12; color: tab.tint }
                PanelText { anchors.horizontalCenter: parent.horizontalCenter; text: tab.modelData.title; font: PanelStyle.tag; color: tab.tint }
            }
        }
    }
}
