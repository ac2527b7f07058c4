// Lists the work that held back a quit; OK (or any dismissal) clears it.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem
import Tessary.Shell

Dialog {
    id: guard
    objectName: "quitGuard"
    modal: true
    visible: Termination.unfinished.length > 0
    title: Termination.guardTitle
    standardButtons: Dialog.Ok
    width: 420
    onClosed: Termination.clearUnfinished()

    contentItem: Text {
        objectName: "quitGuardMessage"
        text: Termination.guardMessage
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
