// Every text of the drawer is plain: a caption or answer that looks like
// HTML is shown as written, never rendered or fetched.
import QtQuick
import Tessary.DesignSystem
import Tessary.NotchPanel

Text {
    textFormat: Text.PlainText
    color: TYColor.textPrimary
    font: PanelStyle.caption
    elide: Text.ElideRight
}
