// "That source isn’t available": a route that could not be opened. OK (or
// any dismissal) clears the sentence.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem
import Tessary.Shell

Dialog {
    id: alert
    objectName: "sourceAlert"
    modal: true
    width: 420
    visible: Routes.hasUnresolved
    title: "That source isn’t available"
    standardButtons: Dialog.Ok
    onClosed: Routes.clearUnresolved()

    // Dark throughout, like the window: title, sentence and the OK row.
    header: Text {
        text: alert.title
        color: TYColor.textPrimary
        font: TYFont.rowTitleSel
        padding: 12
        topPadding: 14
        bottomPadding: 0
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        background: null
        alignment: Qt.AlignRight
    }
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
