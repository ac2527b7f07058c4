// Rewrite the text selected in another application by a preset or a spoken
// instruction; the outcome replaces it in place.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.NotchPanel

ColumnLayout {
    id: card
    required property RedesignPanelController controller
    property var panel: null
    readonly property var presets: ["Polish", "Shorten", "Clarify"]
    readonly property var morePresets: ["Make formal", "Make friendly", "Fix grammar only"]
    readonly property var hints: ({ "Polish": "Clean it up without changing the meaning",
                                    "Shorten": "Say the same thing in fewer words",
                                    "Clarify": "Make it easier to follow" })
    spacing: 8

    PanelText { text: "SELECTION"; font: PanelStyle.tag; color: TYColor.textDim }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: preview.implicitHeight + 20
        radius: 11
        color: Qt.rgba(1, 1, 1, 0.04)
        PanelText {
            id: preview
            objectName: "selectionPreview"
            anchors.fill: parent
            anchors.margins: 10
            text: controller.selectionPreview
            font.family: PanelStyle.caption.family
            font.pixelSize: PanelStyle.caption.pixelSize
            font.italic: true
            color: TYColor.textTertiary
            wrapMode: Text.Wrap
            maximumLineCount: 2
        }
    }

    RowLayout {
        objectName: "instructionRow"
        visible: controller.commandInstruction !== ""
        spacing: 6
        Layout.fillWidth: true
        TYSymbol { name: "wand.and.stars"; size: 10; color: TYColor.accent }
        PanelText { text: controller.commandInstruction; font: PanelStyle.subtitle; color: TYColor.textStrong; Layout.fillWidth: true }
    }

    Rectangle {
        objectName: "resultBox"
        visible: controller.commandResult !== ""
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(88, resultText.implicitHeight) + 20
        radius: 11
        color: Qt.rgba(TYColor.accent.r, TYColor.accent.g, TYColor.accent.b, 0.14)
        Accessible.role: Accessible.StaticText
        Accessible.name: "Rewritten text"
        Accessible.description: controller.commandResult
        Flickable {
            anchors.fill: parent
            anchors.margins: 10
            contentHeight: resultText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            TextEdit {
                id: resultText
                width: parent.width
                text: controller.commandResult
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: PanelStyle.subtitle
                color: TYColor.textPrimary
            }
        }
    }

    RowLayout {
        objectName: "busyRow"
        visible: controller.rewriteBusy
        spacing: 6
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: controller.busyStatusText + " Running."
        Spinner {}
        PanelText { text: controller.busyStatusText; font: PanelStyle.caption; color: TYColor.textTertiary; Layout.fillWidth: true; Accessible.ignored: true }
    }

    RowLayout {
        objectName: "statusRow"
        visible: !controller.rewriteBusy && controller.commandStatus !== ""
        spacing: 6
        Layout.fillWidth: true
        TextEdit {
            objectName: "commandStatus"
            Layout.fillWidth: true
            text: controller.commandStatus
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: PanelStyle.caption
            color: TYColor.textTertiary
        }
        CopyPill { objectName: "resultCopy"; visible: controller.showsResultCopy; text: controller.commandResult; compact: true }
        Pill { objectName: "tryAgain"; visible: controller.showsTryAgain; title: "Try again"; onClicked: controller.requestMode("command") }
    }

    RowLayout {
        objectName: "presetsRow"
        visible: controller.showsRewritePresets
        spacing: 6
        Repeater {
            model: card.presets
            Pill {
                required property string modelData
                objectName: "preset-" + modelData
                title: modelData
                primary: modelData === "Polish"
                help: card.hints[modelData] || modelData
                onClicked: card.controller.rewriteAction(modelData)
            }
        }
        Pill {
            id: more
            objectName: "morePresets"
            title: "More…"
            accessibleName: "More rewrites"
            help: "More rewrites"
            onClicked: moreMenu.popup(more, 0, more.height + 4)
            Menu {
                id: moreMenu
                onVisibleChanged: if (card.panel) card.panel.menuVisibility(moreMenu)
                Repeater {
                    model: card.morePresets
                    MenuItem {
                        required property string modelData
                        text: modelData
                        onTriggered: card.controller.rewriteAction(modelData)
                    }
                }
            }
        }
        Pill {
            objectName: "speak"
            title: "Speak instruction"
            help: "Say what to change, in your own words"
            onClicked: card.controller.rewriteAction("__speak__")
        }
        Item { Layout.fillWidth: true }
    }

    ReplacementBlock {
        visible: controller.replacement !== undefined && controller.replacement !== null
        controller: card.controller
        Layout.fillWidth: true
    }

    KeyHint { text: "to dismiss" }
}
