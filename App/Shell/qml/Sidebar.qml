// The leading column: the eleven screens in three numbered groups, the
// selected one marked, counts and attention dots; shrinks to a 60-point rail.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.Shell

Rectangle {
    id: sidebar
    required property AppModel model
    readonly property bool collapsed: model.sidebarCollapsed

    objectName: "sidebar"
    implicitWidth: collapsed ? 60 : TYMetric.sidebarWidth
    color: TYColor.titleBarBg
    clip: true

    Behavior on implicitWidth {
        NumberAnimation { duration: 220; easing.type: Easing.InOutQuad }
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.topMargin: 10
        anchors.bottomMargin: 12
        anchors.leftMargin: sidebar.collapsed ? 6 : 0
        anchors.rightMargin: sidebar.collapsed ? 6 : 0

        Repeater {
            model: sidebar.model.sidebar

            delegate: Column {
                id: entry
                required property string screenId
                required property string title
                required property string icon
                required property string groupHeader
                required property string groupNumber
                required property bool firstInGroup
                required property bool firstGroup
                required property bool hasCount
                required property string countText
                required property bool reviewDot
                required property bool attentionDot
                required property string accessibilityValue
                readonly property bool selected: sidebar.model.screen === screenId

                width: column.width

                // Expanded: the group's header row.
                Item {
                    visible: entry.firstInGroup && !sidebar.collapsed
                    width: parent.width
                    height: visible ? header.implicitHeight + (entry.firstGroup ? 6 : 18) + 8 : 0
                    Accessible.role: Accessible.Heading
                    Accessible.name: entry.groupHeader

                    RowLayout {
                        id: header
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 8
                        Text {
                            text: entry.groupHeader
                            font: TYFont.tracked(TYFont.label(9, Font.Bold), 1.8)
                            color: TYColor.textDim
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            text: entry.groupNumber
                            font: TYFont.label(9, Font.Normal)
                            color: TYColor.ruleStrong
                            Accessible.ignored: true
                        }
                    }
                }

                // Collapsed: a spacer before the first group, a rule before the others.
                Item {
                    visible: entry.firstInGroup && sidebar.collapsed
                    width: parent.width
                    height: visible ? (entry.firstGroup ? 6 : 17) : 0
                    Rectangle {
                        visible: !entry.firstGroup
                        anchors.centerIn: parent
                        width: parent.width - 12
                        height: 1
                        color: TYColor.rulePanel
                    }
                }

                AbstractButton {
                    id: row
                    objectName: "sidebarRow_" + entry.screenId
                    width: parent.width
                    implicitHeight: 14 + Math.max(18, label.implicitHeight)
                    onClicked: sidebar.model.screen = entry.screenId

                    Accessible.role: Accessible.Button
                    Accessible.name: entry.title
                    Accessible.description: entry.accessibilityValue
                    Accessible.selected: entry.selected
                    ToolTip.visible: hovered
                    ToolTip.text: entry.title

                    background: Rectangle {
                        color: "transparent"
                        Rectangle {
                            width: TYMetric.selectionBarWidth
                            height: parent.height
                            color: entry.selected ? TYColor.textPrimary : "transparent"
                        }
                    }

                    contentItem: Item {
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: (sidebar.collapsed ? 9 : 16)
                                                + (entry.selected && !sidebar.collapsed ? TYMetric.selectionInset : 0)
                            anchors.rightMargin: sidebar.collapsed ? 9 : 16
                            spacing: sidebar.collapsed ? 0 : 10

                            Behavior on anchors.leftMargin {
                                NumberAnimation { duration: TYMotion.duration; easing: TYMotion.easing }
                            }

                            Item {
                                Layout.preferredWidth: 18
                                Layout.preferredHeight: 18
                                Layout.alignment: sidebar.collapsed ? Qt.AlignHCenter : Qt.AlignLeft
                                Layout.fillWidth: sidebar.collapsed
                                TYSymbol {
                                    anchors.centerIn: parent
                                    name: entry.icon
                                    size: 14
                                    color: entry.selected ? TYColor.textPrimary : TYColor.textFaint2
                                }
                                Rectangle {
                                    visible: sidebar.collapsed && entry.attentionDot
                                    width: 5
                                    height: 5
                                    radius: 2.5
                                    color: TYColor.accent
                                    x: parent.width - 2
                                    y: -2
                                }
                            }
                            Text {
                                id: label
                                Layout.fillWidth: !sidebar.collapsed
                                Layout.preferredWidth: sidebar.collapsed ? 0 : -1
                                text: entry.title
                                font: TYFont.tracked(entry.selected ? TYFont.sidebarItemSel : TYFont.sidebarItem, TYTracking.rowTitle)
                                color: entry.selected ? TYColor.textPrimary : TYColor.textMuted
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                opacity: sidebar.collapsed ? 0 : 1
                                visible: opacity > 0
                            }
                            Text {
                                objectName: "count_" + entry.screenId
                                visible: entry.hasCount && !sidebar.collapsed
                                text: entry.countText
                                font: TYFont.tracked(TYFont.label(9.5, Font.Normal), 0.76)
                                color: entry.selected ? TYColor.textFaint2 : TYColor.ruleEmphasis
                            }
                            Rectangle {
                                visible: entry.reviewDot && !sidebar.collapsed
                                width: 6
                                height: 6
                                radius: 3
                                color: TYColor.accent
                            }
                        }
                    }
                }
            }
        }
    }

    SidebarFooter {
        objectName: "sidebarFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.leftMargin: sidebar.collapsed ? 6 : 0
        anchors.rightMargin: sidebar.collapsed ? 6 : 0
        model: sidebar.model
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: TYColor.rulePanel
    }
}
