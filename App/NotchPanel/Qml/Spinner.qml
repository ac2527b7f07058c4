// The small progress spinner of the drawer (12 × 12).
import QtQuick
import QtQuick.Controls
import Tessary.DesignSystem
import Tessary.NotchPanel

Item {
    implicitWidth: 12
    implicitHeight: 12
    Accessible.ignored: true
    BusyIndicator {
        anchors.centerIn: parent
        width: 20; height: 20
        scale: 0.6
        running: visible
        palette.dark: TYColor.textSecondary
    }
}
