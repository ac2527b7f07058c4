// Level bars beside the elapsed time of a live dictation. They step ten
// times a second instead of tweening, which keeps a shown panel cheap to
// draw without a GPU.
import QtQuick
import Tessary.NotchPanel

Row {
    id: bars
    property color color
    property int count: 12
    // Off while the drawer is away, so a hidden panel costs nothing.
    property bool active: true
    property int phase: 0
    spacing: 2
    height: 12
    Accessible.ignored: true
    Timer {
        interval: 100
        repeat: true
        running: bars.visible && bars.active
        onTriggered: bars.phase = (bars.phase + 1) % 64
    }
    Repeater {
        model: bars.count
        Rectangle {
            required property int index
            width: 2
            radius: 1
            anchors.verticalCenter: parent.verticalCenter
            color: bars.color
            height: 3 + ((index * 7 + bars.phase * (3 + index % 4)) % 10)
        }
    }
}
