// A call started in another application: offer to scribe it.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.NotchPanel

ColumnLayout {
    id: card
    required property RedesignPanelController controller
    spacing: 10

    RowLayout {
        spacing: 6
        TYSymbol { name: "waveform.badge.mic"; size: 12; color: TYColor.accent }
        PanelText { text: "Scribe this meeting?"; font: PanelStyle.subtitle; color: TYColor.textStrong }
        Item { Layout.fillWidth: true }
    }
    PanelText {
        objectName: "offerLine"
        Layout.fillWidth: true
        text: controller.offerLine
        font: PanelStyle.caption
        color: TYColor.textFaint
    }
    RowLayout {
        spacing: 6
        PanelButton {
            objectName: "startScribing"
            accessibleName: "Start scribing"
            implicitWidth: startLabel.implicitWidth + 24
            implicitHeight: 26
            onClicked: card.controller.startScribe()
            Rectangle { anchors.fill: parent; radius: 7; color: TYColor.accent }
            PanelText { id: startLabel; anchors.centerIn: parent; text: "Start scribing"; font: PanelStyle.button; color: TYColor.onAccent }
        }
        PanelButton {
            objectName: "notNow"
            accessibleName: "Not now"
            implicitWidth: laterLabel.implicitWidth + 24
            implicitHeight: 26
            onClicked: card.controller.dismissOffer()
            Rectangle { anchors.fill: parent; radius: 7; color: Qt.rgba(1, 1, 1, 0.06) }
            PanelText { id: laterLabel; anchors.centerIn: parent; text: "Not now"; font: PanelStyle.button; color: TYColor.textSecondary }
        }
        Item { Layout.fillWidth: true }
    }
}
