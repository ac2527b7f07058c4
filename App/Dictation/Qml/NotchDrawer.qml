// The notch drawer: a dark translucent tab dropping from the top edge with a
// status mark and the words heard so far. Hosted in a frameless panel that
// takes no focus and lets clicks through.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.Dictation

Item {
    id: root
    required property NotchDrawerModel model
    width: 720
    height: 220
    property real naturalHeight: 44
    readonly property real collapsedHeight: 18

    Item {
        id: tab
        objectName: "tab"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        width: root.model.tabWidth
        height: root.model.open ? root.naturalHeight : root.collapsedHeight
        clip: true
        Behavior on height { SpringAnimation { spring: 4; damping: 0.72 } }
        Behavior on width { SpringAnimation { spring: 5; damping: 0.8 } }
        // Rounded bottom corners; the top ones lie above the clip, so they
        // stay square against the screen's edge. Translucent fill in place of
        // the heads-up blur.
        Rectangle {
            y: -22
            width: parent.width
            height: parent.height + 22
            radius: 22
            color: Qt.rgba(0, 0, 0, 0.8)
            border.color: Qt.rgba(1, 1, 1, 0.07)
            border.width: 0.5
        }

        RowLayout {
            id: row
            objectName: "row"
            x: 18
            y: 32
            width: tab.width - 36
            spacing: 10
            opacity: root.model.open ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InQuad } }
            onImplicitHeightChanged: if (implicitHeight + 46 > 1) root.naturalHeight = implicitHeight + 46
            Accessible.role: Accessible.StaticText
            Accessible.name: "Live dictation"
            Accessible.description: root.model.accessibilityValue

            Item {
                implicitWidth: 13
                implicitHeight: 13
                Accessible.ignored: true
                TYSymbol { anchors.centerIn: parent; visible: root.model.mark === "check"; name: "checkmark.circle.fill"; size: 13; color: "#34c759" }
                BusyIndicator { anchors.centerIn: parent; width: 13; height: 13; visible: root.model.mark === "progress"; running: visible }
                Rectangle {
                    anchors.centerIn: parent
                    visible: root.model.mark === "dot"
                    width: 9; height: 9; radius: 4.5
                    color: "#ff3b30"
                }
            }
            Text {
                objectName: "caption"
                Layout.fillWidth: true
                text: root.model.text
                font.pointSize: 13
                font.weight: Font.Medium
                color: "white"
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }
    }
}
