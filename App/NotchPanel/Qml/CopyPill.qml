// Copies a text to the clipboard and says so for 1.4 s.
import QtQuick
import Tessary.DesignSystem
import Tessary.NotchPanel

PanelButton {
    id: copy
    property string text
    property bool compact: false
    property bool copied: false
    enabled: text !== ""
    help: "Copy to clipboard"
    accessibleName: copied ? "Copied" : "Copy to clipboard"
    implicitWidth: row.implicitWidth + 10
    implicitHeight: Math.max(row.implicitHeight + 6, 18)
    onClicked: {
        NotchAppearance.copyText(copy.text)
        copied = true
        reset.restart()
    }
    Timer { id: reset; interval: 1400; onTriggered: copy.copied = false }

    Rectangle { anchors.fill: parent; radius: 6; color: copy.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent" }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        TYSymbol { name: copy.copied ? "checkmark" : "doc.on.doc"; size: 10; color: TYColor.textTertiary }
        PanelText {
            visible: !copy.compact
            text: copy.copied ? "Copied" : "Copy"
            font: PanelStyle.finePrint
            color: TYColor.textTertiary
        }
    }
}
