// Animated level bars beside the elapsed time of a live dictation.
import QtQuick
import Tessary.NotchPanel

Row {
    id: bars
    property color color
    property int count: 12
    spacing: 2
    height: 12
    Accessible.ignored: true
    Repeater {
        model: bars.count
        Rectangle {
            required property int index
            width: 2
            radius: 1
            anchors.verticalCenter: parent.verticalCenter
            color: bars.color
            height: 3
            SequentialAnimation on height {
                running: bars.visible
                loops: Animation.Infinite
                NumberAnimation { to: 4 + (index * 7) % 9; duration: 240 + (index * 53) % 200 }
                NumberAnimation { to: 3; duration: 260 + (index * 37) % 180 }
            }
        }
    }
}
