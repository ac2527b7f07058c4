// The folded drawer under the notch; a click opens it again.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.NotchPanel

PanelButton {
    id: island
    required property RedesignPanelController controller
    property var panel: null
    accessibleName: controller.islandLabel
    help: controller.islandLabel
    implicitHeight: row.implicitHeight + 12
    onClicked: controller.expandIsland()

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 6
        TYSymbol { name: island.panel ? island.panel.symbolFor(controller.mode) : ""; size: 10; color: TYColor.accent }
        PanelText { text: island.panel ? island.panel.titleFor(controller.mode) : ""; font: PanelStyle.tag; color: TYColor.textSecondary }
        PanelText {
            objectName: "islandElapsed"
            visible: controller.islandIndicator === "elapsed"
            text: controller.elapsed
            font: PanelStyle.timeLabelMono
            color: TYColor.textSecondary
        }
        Rectangle { visible: controller.islandIndicator === "elapsed"; width: 6; height: 6; radius: 3; color: PanelStyle.red; Accessible.ignored: true }
        Spinner { objectName: "islandSpinner"; visible: controller.islandIndicator === "spinner" }
        Item { Layout.fillWidth: true }
        RoundGlyph { symbol: "chevron.down"; glyphSize: 9; diameter: 18; enabled: false; Accessible.ignored: true }
    }
}
