// "Search index not updated": the sentence of the last failed index update.
// OK (or any dismissal) clears it.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem
import Tessary.Shell

Dialog {
    id: alert
    required property AppModel model

    objectName: "indexAlert"
    modal: true
    width: 420
    visible: alert.model.indexingProblem !== ""
    title: "Search index not updated"
    standardButtons: Dialog.Ok
    onClosed: alert.model.dismissIndexingProblem()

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
        text: alert.model.indexingProblem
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
