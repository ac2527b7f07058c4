// A small indeterminate progress indicator in a square frame.
import QtQuick
import QtQuick.Controls.Basic

Item {
    id: spinner
    property real size: 16

    width: size
    height: size
    Accessible.role: Accessible.Animation
    Accessible.name: "Working"

    BusyIndicator {
        anchors.centerIn: parent
        width: 20
        height: 20
        scale: 0.7
        running: true
        Accessible.ignored: true
    }
}
