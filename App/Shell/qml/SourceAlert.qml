// "That source isn’t available": a route that could not be opened. OK (or
// any dismissal) clears the sentence.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem
import Tessary.Shell

Dialog {
    objectName: "sourceAlert"
    modal: true
    width: 420
    visible: Routes.hasUnresolved
    title: "That source isn’t available"
    standardButtons: Dialog.Ok
    onClosed: Routes.clearUnresolved()

    contentItem: Text {
        text: Routes.unresolved
        color: TYColor.textPrimary
        font: TYFont.body
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        color: TYColor.fieldBg
        radius: TYMetric.radiusPanel
        border.color: TYColor.ruleBorder
    }
}
