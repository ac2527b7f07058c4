// Puts a text on the clipboard and shows "Copied" for 1.4 s after each click.
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

InteractiveButton {
    id: button
    property string copyText
    property bool compact: false
    property bool copied: false

    hoverFill: ThemeCol.navHover
    cornerRadius: 6
    pressScale: 0.9
    fillOnHover: true
    enabled: copyText !== ""
    Accessible.name: copied ? "Copied" : "Copy to clipboard"
    ToolTip.visible: hovered
    ToolTip.text: "Copy to clipboard"

    // Each click resets on its own clock; a later click never restarts an earlier one.
    Component {
        id: resetAfterDelay
        Timer {
            interval: 1400
            running: true
            onTriggered: {
                button.copied = false
                destroy()
            }
        }
    }
    onClicked: {
        TYClipboard.copyPlainText(button.copyText)
        button.copied = true
        resetAfterDelay.createObject(button)
    }

    Row {
        x: button.compact ? 5 : 8
        y: 4
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.copied ? "\u2713" : "\u29C9"
            font: TYFont.ui(10, Font.Medium)
            color: button.copied ? TYColor.accent : TYColor.textTertiary
            Accessible.ignored: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.compact
            text: button.copied ? "Copied" : "Copy"
            font: TYFont.finePrint
            color: button.copied ? TYColor.accent : TYColor.textTertiary
            Accessible.ignored: true
        }
        // Padding on the far side, so the hit area is the padded row.
        Item { width: button.compact ? 1 : 4; height: 1 }
    }
    Item { width: 1; height: 24 }
}
