// The outcome of writing a new text into another application, with Undo,
// Copy and Done as the outcome allows.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.NotchPanel

ColumnLayout {
    id: block
    required property RedesignPanelController controller
    spacing: 6
    Accessible.role: Accessible.Grouping
    Accessible.name: controller.replacementMessage

    RowLayout {
        spacing: 4
        Layout.fillWidth: true
        TYSymbol {
            name: controller.replacementSymbol
            size: 10
            color: controller.replacementRefused ? PanelStyle.red : TYColor.accent
        }
        PanelText {
            objectName: "replacementMessage"
            Layout.fillWidth: true
            text: controller.replacementMessage
            font: PanelStyle.caption
            color: TYColor.textTertiary
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }
    RowLayout {
        spacing: 6
        Repeater {
            model: controller.replacementControls
            Pill {
                required property string modelData
                objectName: "replacement-" + modelData
                title: modelData === "undo" ? "Undo" : modelData === "copy" ? "Copy" : "Done"
                enabled: modelData !== "undo" || !controller.isTransforming
                opacity: enabled ? 1 : 0.45
                onClicked: modelData === "undo" ? controller.undoReplacement()
                         : modelData === "copy" ? controller.copyTransformed() : controller.done()
            }
        }
        Item { Layout.fillWidth: true }
    }
}
