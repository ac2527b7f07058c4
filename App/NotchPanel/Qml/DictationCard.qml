// Live dictation: the caption, one status row, and below it the outcome of
// a replacement, the result card, or the speech-model offer.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.NotchPanel

ColumnLayout {
    id: card
    required property RedesignPanelController controller
    property var panel: null
    spacing: 6

    Flickable {
        id: captionBox
        objectName: "captionBox"
        visible: controller.caption !== ""
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(66, captionText.implicitHeight)
        contentHeight: captionText.implicitHeight
        clip: true
        interactive: false
        Accessible.role: Accessible.StaticText
        Accessible.name: "Live dictation"
        Accessible.description: controller.caption
        PanelText {
            id: captionText
            objectName: "caption"
            width: captionBox.width
            text: controller.caption
            font: PanelStyle.subtitle
            color: TYColor.textPrimary
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            Accessible.ignored: true
        }
        // The latest words stay in sight once the box is full.
        contentY: Math.max(0, captionText.implicitHeight - height)
        Behavior on contentY { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }

    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        TYSymbol {
            name: controller.dictationWarning ? "exclamationmark.triangle" : "checkmark.circle.fill"
            size: 10
            color: controller.dictationWarning ? PanelStyle.red : TYColor.accent
        }
        PanelText {
            objectName: "statusText"
            Layout.fillWidth: true
            text: controller.statusRowText
            font: PanelStyle.caption
            color: controller.note === "" ? TYColor.textMuted2
                 : controller.dictationWarning ? PanelStyle.red : TYColor.accent
        }
        StopControl { controller: card.controller; visible: card.controller.handsFree; objectName: "stop" }
        CloseControl { controller: card.controller; objectName: "close" }
    }

    ReplacementBlock {
        visible: controller.dictationSection === "replacement"
        controller: card.controller
        Layout.fillWidth: true
    }

    ColumnLayout {
        id: resultSection
        objectName: "resultSection"
        visible: controller.dictationSection === "result"
        spacing: 6
        Layout.fillWidth: true
        Accessible.role: Accessible.Grouping
        Accessible.name: controller.resultAccessibilityLabel
        RowLayout {
            spacing: 4
            TYSymbol {
                name: controller.result && controller.result.wasInserted ? "text.insert" : "doc.on.clipboard"
                size: 10
                color: TYColor.textTertiary
            }
            PanelText { objectName: "resultOutcome"; text: controller.resultOutcomeText; font: PanelStyle.caption; color: TYColor.textTertiary }
            Item { Layout.fillWidth: true }
        }
        RowLayout {
            spacing: 6
            Pill {
                objectName: "polish"; title: "Polish"; primary: true
                enabled: !controller.isTransforming; opacity: enabled ? 1 : 0.45
                onClicked: controller.polishResult()
            }
            Pill { objectName: "rewrite"; title: "Rewrite"; onClicked: controller.rewriteResult() }
            Pill {
                id: more
                objectName: "more"; title: "More…"; accessibleName: "More actions"
                enabled: !controller.isTransforming; opacity: enabled ? 1 : 0.45
                onClicked: moreMenu.popup(more, 0, more.height + 4)
                Menu {
                    id: moreMenu
                    onVisibleChanged: if (card.panel) card.panel.menuVisibility(moreMenu)
                    Repeater {
                        model: ["Shorten", "Clarify", "Make formal", "Make friendly"]
                        MenuItem {
                            required property string modelData
                            text: modelData
                            onTriggered: card.controller.resultMoreAction(modelData)
                        }
                    }
                }
            }
            Pill { objectName: "done"; title: "Done"; onClicked: controller.done() }
            Item { Layout.fillWidth: true }
        }
    }

    RowLayout {
        objectName: "speechModelRow"
        visible: controller.dictationSection === "speechModel"
                 && (controller.speechModelDownloading || controller.speechModelOffer !== undefined && controller.speechModelOffer !== null)
        spacing: 6
        Layout.fillWidth: true
        Spinner { visible: controller.speechModelDownloading }
        PanelText {
            visible: controller.speechModelDownloading
            text: "Downloading the speech model…"
            font: PanelStyle.caption
            color: TYColor.textTertiary
            Accessible.name: "Downloading the speech model"
        }
        Pill {
            objectName: "speechModelOffer"
            visible: !controller.speechModelDownloading
            primary: true
            title: controller.speechModelOffer || ""
            onClicked: controller.downloadSpeechModel()
        }
        Item { Layout.fillWidth: true }
    }
}
