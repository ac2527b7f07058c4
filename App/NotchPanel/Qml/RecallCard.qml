// A question asked of the memory aloud and its answer, for reading only.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.NotchPanel

ColumnLayout {
    id: card
    required property RedesignPanelController controller
    readonly property bool answered: controller.recallAnswer !== ""
    readonly property bool hasCitation: controller.recallCitation !== undefined && controller.recallCitation !== null
    spacing: 8

    RowLayout {
        objectName: "priorQuestion"
        visible: controller.recallPriorQuestion !== ""
        spacing: 4
        Layout.fillWidth: true
        TYSymbol { name: "arrow.turn.down.right"; size: 9; color: TYColor.textDim }
        PanelText { text: controller.recallPriorQuestion; font: PanelStyle.tag; color: TYColor.textMuted2; Layout.fillWidth: true; maximumLineCount: 1 }
    }

    PanelText {
        objectName: "question"
        Layout.fillWidth: true
        text: controller.recallQuestionText
        font: PanelStyle.subtitle
        color: TYColor.textStrong
        wrapMode: Text.Wrap
        maximumLineCount: 2
    }

    Rectangle {
        objectName: "answerBox"
        visible: card.answered
        Layout.fillWidth: true
        Layout.preferredHeight: answer.height + 20
        radius: 11
        color: Qt.rgba(TYColor.accent.r, TYColor.accent.g, TYColor.accent.b, 0.14)
        TextEdit {
            id: answer
            objectName: "answer"
            x: 10; y: 10
            width: parent.width - 20
            // Five lines at most; the copy button still copies it all.
            height: Math.min(implicitHeight, fontMetrics.lineSpacing * 5)
            clip: true
            text: controller.recallAnswer
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: PanelStyle.subtitle
            color: TYColor.textPrimary
            FontMetrics { id: fontMetrics; font: answer.font }
        }
    }

    PanelButton {
        objectName: "sourceLink"
        visible: card.answered && controller.recallSource !== "" && card.hasCitation
        accessibleName: "Open source, " + controller.recallSource
        help: "Open " + controller.recallSource
        implicitWidth: linkText.implicitWidth
        implicitHeight: linkText.implicitHeight
        onClicked: controller.moreAction("citation:" + controller.recallSource)
        PanelText { id: linkText; text: controller.recallSource; font: PanelStyle.tag; color: TYColor.textFaint2 }
    }
    PanelText {
        objectName: "sourceText"
        visible: card.answered && controller.recallSource !== "" && !card.hasCitation
        text: controller.recallSource
        font: PanelStyle.tag
        color: TYColor.textFaint2
        Accessible.name: "Source, " + controller.recallSource
    }

    ColumnLayout {
        visible: card.answered
        spacing: 4
        RowLayout {
            spacing: 6
            Pill { objectName: "followUp"; title: "Ask follow-up"; help: controller.followUpHelp; onClicked: controller.requestMode("recall") }
            Pill { objectName: "openInChat"; title: "Open in Chat"; help: "Carry this answer into the Chat window"; onClicked: controller.moreAction("open-in-chat") }
            CopyPill { objectName: "copyAnswer"; text: controller.recallAnswer }
            Pill { objectName: "recallDone"; title: "Done"; onClicked: controller.done() }
            Item { Layout.fillWidth: true }
        }
        Row {
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: "Press escape to dismiss. This answer is never inserted and never sent."
            KeyCap { anchors.verticalCenter: parent.verticalCenter }
            PanelText { text: "dismiss · never inserted, never sent"; font: PanelStyle.tag; color: TYColor.textMuted2 }
        }
    }
    KeyHint { visible: !card.answered; text: "to dismiss · never inserted, never sent" }
}
