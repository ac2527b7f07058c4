// Collapses the drawer while something runs, dismisses it otherwise.
import QtQuick
import Tessary.NotchPanel

RoundGlyph {
    required property RedesignPanelController controller
    readonly property var spec: controller.closeControl
    symbol: spec.symbol
    glyphSize: spec.glyphSize
    diameter: 20
    help: spec.help
    accessibleName: spec.accessibilityLabel
    onClicked: spec.collapses ? controller.collapse() : controller.dismiss()
}
