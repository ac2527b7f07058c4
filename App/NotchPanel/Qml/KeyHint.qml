// "Press", the esc key cap, then the given text.
import QtQuick
import Tessary.DesignSystem
import Tessary.NotchPanel

Row {
    property string text
    spacing: 4
    PanelText { text: "Press"; font: PanelStyle.tag; color: TYColor.textMuted2; anchors.verticalCenter: parent.verticalCenter }
    KeyCap { anchors.verticalCenter: parent.verticalCenter }
    PanelText { text: parent.text; font: PanelStyle.tag; color: TYColor.textMuted2; anchors.verticalCenter: parent.verticalCenter }
}
