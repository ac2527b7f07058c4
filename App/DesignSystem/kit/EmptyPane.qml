// The centred empty state of a pane, with an optional action button (shown
// only when both its label and its action are given).
import QtQuick
import QtQuick.Controls.Basic
import Tessary.DesignSystem

Item {
    id: pane
    property string icon
    property string title
    property string message
    property string actionLabel
    property var action: null

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 56, 360)
        spacing: 12
        TYSymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: pane.icon
            size: 34
            color: TYColor.textDim
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: pane.title
            font: TYFont.ui(16, Font.DemiBold)
            color: TYColor.textPrimary
        }
        Text {
            width: parent.width
            text: pane.message
            font: TYFont.bodyLarge
            color: TYColor.textTertiary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item {
            objectName: "actionSlot"
            visible: pane.actionLabel !== "" && pane.action !== null
            width: parent.width
            height: visible ? 36 : 0
            InteractiveButton {
                objectName: "actionButton"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                hoverFill: ThemeCol.navHover
                cornerRadius: 7
                pressScale: 0.96
                fillOnHover: false
                Accessible.name: pane.actionLabel
                onClicked: pane.action()
                Rectangle {
                    width: actionText.implicitWidth + 24
                    height: 30
                    radius: 7
                    color: TYColor.textPrimary
                    Text {
                        id: actionText
                        anchors.centerIn: parent
                        text: pane.actionLabel
                        font: TYFont.button
                        color: TYColor.onAccent
                    }
                }
            }
        }
    }
}
