// The notch drawer: the open drawer or the folded island on the panel's
// surface, sliding in from above the top edge when shown. Reports the height
// of its visible form so the window takes clicks only there.
import QtQuick
import Tessary.NotchPanel

Item {
    id: panel
    required property RedesignPanelController controller
    // Told the height of the visible form (surface and top inset included).
    signal heightReported(real height)
    // An open menu's rectangle in panel coordinates (null when none is open).
    signal menuRectChanged(var rect)

    property var lockNote: null
    property real fullCardHeight: 0
    readonly property bool reduceMotion: NotchAppearance.reduceMotion
    readonly property int motionDuration: PanelStyle.duration(reduceMotion)
    readonly property int motionEasing: PanelStyle.easing(reduceMotion)

    implicitWidth: 680
    implicitHeight: 600

    function titleFor(mode) {
        return { dictate: "Dictate", command: "Rewrite", recall: "Recall", ambient: "Meeting" }[mode] || ""
    }
    function symbolFor(mode) {
        return { dictate: "mic.fill", command: "wand.and.stars", recall: "brain",
                 ambient: "dot.radiowaves.left.and.right" }[mode] || ""
    }
    function menuVisibility(menu) {
        if (menu.visible) {
            var p = menu.contentItem.mapToItem(panel, 0, 0)
            panel.menuRectChanged(Qt.rect(p.x - 8, p.y - 8, menu.width + 16, menu.height + 16))
        } else {
            panel.menuRectChanged(null)
        }
    }
    function report(collapsedForm, height) {
        if (!collapsedForm) fullCardHeight = height
        if (collapsedForm === controller.collapsed) heightReported(height)
    }

    // A change of activity takes the lock note away.
    property string lastActivity: controller.activity
    onLastActivityChanged: lockNote = null

    Item {
        id: stack
        objectName: "drawerRoot"
        width: panel.width
        height: panel.height
        y: panel.controller.presented || panel.reduceMotion ? 0 : -260
        opacity: panel.controller.presented ? 1 : 0
        Behavior on y { NumberAnimation { duration: panel.motionDuration; easing.type: panel.motionEasing } }
        Behavior on opacity { NumberAnimation { duration: panel.motionDuration; easing.type: panel.motionEasing } }

        // The folded island, uncovered from below as the drawer slides up.
        Item {
            id: islandReveal
            objectName: "islandReveal"
            x: (panel.width - width) / 2
            width: panel.controller.collapsedWidth
            height: islandChrome.height
            visible: panel.controller.collapsed || revealAnimation.running
            property real maskTop: panel.controller.collapsed || panel.reduceMotion ? -84 : panel.fullCardHeight
            Behavior on maskTop { NumberAnimation { id: revealAnimation; duration: panel.motionDuration; easing.type: panel.motionEasing } }
            opacity: panel.reduceMotion ? (panel.controller.collapsed ? 1 : 0) : 1
            Behavior on opacity { NumberAnimation { duration: panel.motionDuration; easing.type: panel.motionEasing } }
            Item {
                id: revealWindow
                y: Math.max(0, islandReveal.maskTop)
                width: parent.width
                height: Math.max(0, parent.height - y)
                // Clipping only while uncovering, so the shadow shows at rest.
                clip: revealAnimation.running || y > 0
                NotchIslandChrome {
                    id: islandChrome
                    objectName: "islandChrome"
                    y: -revealWindow.y
                    width: panel.controller.collapsedWidth
                    height: island.implicitHeight + panel.controller.topInset
                    onHeightChanged: panel.report(true, height)
                    CollapsedIsland {
                        id: island
                        objectName: "island"
                        controller: panel.controller
                        panel: panel
                        y: panel.controller.topInset
                        width: parent.width
                        height: implicitHeight
                    }
                }
            }
        }

        // The open drawer.
        NotchIslandChrome {
            id: drawerChrome
            objectName: "drawerChrome"
            z: 1
            x: (panel.width - width) / 2
            width: 520
            height: drawer.implicitHeight + panel.controller.topInset
            visible: !panel.controller.collapsed || slideAnimation.running
            y: panel.controller.collapsed && !panel.reduceMotion ? -(height + 84) : 0
            Behavior on y { NumberAnimation { id: slideAnimation; duration: panel.motionDuration; easing.type: panel.motionEasing } }
            opacity: panel.reduceMotion && panel.controller.collapsed ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: panel.motionDuration; easing.type: panel.motionEasing } }
            onHeightChanged: panel.report(false, height)
            ExpandedDrawer {
                id: drawer
                objectName: "drawer"
                controller: panel.controller
                panel: panel
                lockNote: panel.lockNote
                y: panel.controller.topInset
                width: parent.width
                onLockNoteRequested: (note) => panel.lockNote = note
            }
        }
    }

    // Both forms report; only the visible one reaches `heightReported`.
    function reportHeights() {
        panel.report(false, drawerChrome.height)
        panel.report(true, islandChrome.height)
    }
    Connections {
        target: panel.controller
        function onCollapsedChanged() { panel.reportHeights() }
    }
    Component.onCompleted: reportHeights()
}
