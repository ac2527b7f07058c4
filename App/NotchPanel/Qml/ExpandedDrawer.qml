// The open drawer: header, the current mode's card, the lock note and the
// mode tabs.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.NotchPanel

ColumnLayout {
    id: drawer
    required property RedesignPanelController controller
    property var panel: null
    property var lockNote: null
    signal lockNoteRequested(var note)
    spacing: 0

    readonly property string cardName: controller.mode === "ambient" ? (controller.offering ? "offer" : "ambient") : controller.mode

    RowLayout {
        objectName: "header"
        spacing: 10
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 12
        Layout.bottomMargin: 6
        Row {
            spacing: 6
            TYSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: drawer.panel ? drawer.panel.symbolFor(controller.mode) : ""
                size: 11
                color: TYColor.accent
            }
            PanelText {
                objectName: "modeBadge"
                text: drawer.panel ? drawer.panel.titleFor(controller.mode).toUpperCase() : ""
                font: PanelStyle.digestLabel
                color: TYColor.accent
            }
        }
        PanelText { objectName: "headerStatus"; text: controller.headerStatus; font: PanelStyle.caption; color: TYColor.textTertiary }
        Item { Layout.fillWidth: true }
        LevelBars { visible: controller.activity === "dictating"; active: controller.presented; color: TYColor.accent; count: 12 }
        PanelText {
            objectName: "headerElapsed"
            visible: controller.isLive
            text: controller.elapsed
            font: PanelStyle.timeLabelMono
            color: TYColor.textSecondary
            Accessible.name: "Recording, " + controller.elapsed
        }
        Rectangle { visible: controller.isLive; width: 7; height: 7; radius: 3.5; color: PanelStyle.red; Accessible.ignored: true }
    }

    Loader {
        id: cardLoader
        objectName: "cardArea"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 12
        Layout.bottomMargin: 12
        sourceComponent: drawer.cardName === "dictate" ? dictateCard
                       : drawer.cardName === "command" ? commandCard
                       : drawer.cardName === "recall" ? recallCard
                       : drawer.cardName === "offer" ? offerCard : ambientCard
    }
    Component { id: dictateCard; DictationCard { controller: drawer.controller; panel: drawer.panel; objectName: "dictationCard" } }
    Component { id: commandCard; CommandCard { controller: drawer.controller; panel: drawer.panel; objectName: "commandCard" } }
    Component { id: recallCard; RecallCard { controller: drawer.controller; objectName: "recallCard" } }
    Component { id: offerCard; CallOffer { controller: drawer.controller; objectName: "callOffer" } }
    Component { id: ambientCard; AmbientCard { controller: drawer.controller; objectName: "ambientCard" } }

    RowLayout {
        objectName: "lockNote"
        visible: drawer.lockNote !== null
        spacing: 4
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: drawer.lockNote || ""
        TYSymbol { name: "lock.fill"; size: 9; color: TYColor.textMuted2 }
        PanelText { text: drawer.lockNote || ""; font: PanelStyle.tag; color: TYColor.textMuted2; Layout.fillWidth: true; Accessible.ignored: true }
    }

    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Qt.rgba(1, 1, 1, 0.07) }
    ModeTabs {
        id: tabs
        controller: drawer.controller
        Layout.fillWidth: true
        onLocked: (reason) => drawer.lockNoteRequested(reason)
        onOpened: drawer.lockNoteRequested(null)
    }
}
