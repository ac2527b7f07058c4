// One tab per mode; a locked tab shows its reason instead of opening.
import QtQuick
import QtQuick.Layouts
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
            Rectangle {
                anchors.fill: parent
                color: tab.selected ? Qt.rgba(TYColor.accent.r, TYColor.accent.g, TYColor.accent.b, 0.18) : "transparent"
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
