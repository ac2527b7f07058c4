// The running meeting: its title, Stop and Collapse, the last action's
// result, the action in progress and the three quick actions.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.NotchPanel

ColumnLayout {
    id: card
    required property RedesignPanelController controller
    readonly property var actions: ["Catch up", "Ask", "Actions"]
    readonly property var hints: ({ "Catch up": "Summarize the meeting so far",
                                    "Ask": "Ask a question about this meeting",
                                    "Actions": "Pull the action items so far" })
    readonly property bool running: controller.runningAction !== undefined && controller.runningAction !== null
    spacing: 6

    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        PanelText { objectName: "meetingTitle"; text: controller.meetingTitle; font: PanelStyle.subtitle; color: TYColor.textStrong; Layout.fillWidth: true }
        CopyPill { visible: controller.ambientResult !== ""; text: controller.ambientResult; compact: true; objectName: "copy" }
        StopControl { controller: card.controller; objectName: "stop" }
        CloseControl { controller: card.controller; objectName: "close" }
    }

    Rectangle {
        objectName: "resultBox"
        visible: controller.ambientResult !== ""
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(80, resultText.implicitHeight) + 20
        radius: 11
        color: Qt.rgba(TYColor.accent.r, TYColor.accent.g, TYColor.accent.b, 0.1)
        Flickable {
            anchors.fill: parent
            anchors.margins: 10
            contentHeight: resultText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            TextEdit {
                id: resultText
                objectName: "ambientResult"
                width: parent.width
                text: controller.ambientResult
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: PanelStyle.caption
                color: TYColor.textSecondary
            }
        }
    }

    RowLayout {
        objectName: "runningRow"
        visible: card.running
        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: (controller.runningAction || "") + ", running"
        Spinner {}
        PanelText { text: (controller.runningAction || "") + "…"; font: PanelStyle.tag; color: TYColor.textTertiary; Accessible.ignored: true }
        Item { Layout.fillWidth: true }
    }

    RowLayout {
        spacing: 6
        Repeater {
            model: card.actions
            Pill {
                required property string modelData
                objectName: "action-" + modelData
                title: modelData
                help: card.hints[modelData] || modelData
                enabled: !card.running
                opacity: enabled ? 1 : 0.45
                onClicked: card.controller.ambientAction(modelData)
            }
        }
        Item { Layout.fillWidth: true }
    }
}
