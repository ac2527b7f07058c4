// The strip across the top: sidebar toggle, breadcrumb, the global search
// field and the capture button.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.Shell

Rectangle {
    id: bar
    required property AppModel model

    function focusSearch() {
        search.forceActiveFocus()
        search.selectAll()
    }
    function toggleSidebar() {
        bar.model.sidebarCollapsed = !bar.model.sidebarCollapsed
    }

    // Every raise of the shared counter focuses the field and selects its text.
    Connections {
        target: Routes
        property real seen: -1
        Component.onCompleted: seen = Routes.searchFocusRequests
        function onChanged() {
            if (Routes.searchFocusRequests !== seen) {
                seen = Routes.searchFocusRequests
                bar.focusSearch()
            }
        }
    }

    implicitHeight: TYMetric.titleBarHeight
    color: TYColor.titleBarBg

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        spacing: 10

        AbstractButton {
            id: toggle
            objectName: "sidebarToggle"
            Layout.preferredWidth: 26
            Layout.preferredHeight: 24
            contentItem: TYSymbol {
                name: "sidebar.leading"
                size: 14
                color: TYColor.textFaint3
            }
            background: null
            onClicked: bar.toggleSidebar()
            Accessible.name: bar.model.sidebarCollapsed ? "Show Sidebar" : "Hide Sidebar"
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
        }

        Text {
            objectName: "breadcrumb"
            text: bar.model.breadcrumb
            font: TYFont.tracked(TYFont.sectionLabel, TYTracking.sectionLabel)
            color: TYColor.textFaint3
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 12
        }

        Rectangle {
            objectName: "searchContainer"
            Layout.preferredHeight: 26
            implicitWidth: searchRow.implicitWidth + 20
            radius: TYMetric.radiusControl
            color: TYColor.fieldBg
            border.color: TYColor.ruleBorder
            border.width: 1

            RowLayout {
                id: searchRow
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 7

                TYSymbol {
                    name: "magnifyingglass"
                    size: 12
                    color: TYColor.textFaint3
                }

                TextField {
                    id: search
                    objectName: "searchField"
                    Layout.preferredWidth: 150
                    placeholderText: "Search everything"
                    placeholderTextColor: TYColor.textFaint3
                    color: TYColor.textPrimary
                    font: TYFont.ui(12, Font.Normal)
                    background: null
                    padding: 0
                    Accessible.name: "Search everything"
                    Accessible.description: "Ctrl+K. Up and Down move through results, Return opens one, Escape closes."

                    onTextChanged: if (text.length === 0) bar.model.clearSearch()
                    Keys.onPressed: function(event) {
                        if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                            event.accepted = bar.model.moveSearchSelection(event.key === Qt.Key_Down ? 1 : -1)
                        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            if (bar.model.searchActive && bar.model.hasSearchResults()) {
                                bar.model.openSelectedSearchResult()
                            } else {
                                bar.model.beginSearch(text)
                            }
                            event.accepted = true
                        } else if (event.key === Qt.Key_Escape && bar.model.searchActive) {
                            bar.model.clearSearch()
                            event.accepted = true
                        }
                    }
                }

                Text {
                    objectName: "shortcutHint"
                    text: "Ctrl+K"
                    font: TYFont.tracked(TYFont.label(9, Font.Normal), 0.54)
                    color: TYColor.textDim3
                    Accessible.ignored: true
                }
            }
        }

        CaptureButton {
            screen: bar.model.screen
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: TYColor.rulePanel
    }
}
