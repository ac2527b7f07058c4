// Thin bars rising and falling in a travelling wave while audio is live.
import QtQuick
import Tessary.DesignSystem

Row {
    id: bars
    property color color: "white"
    property int count: 5

    spacing: 2
    height: 16

    Repeater {
        model: Math.max(0, bars.count)
        delegate: Rectangle {
            required property int index
            anchors.verticalCenter: parent.verticalCenter
            width: 2.5
            height: 14
            radius: 1.25
            color: bars.color
            transform: Scale {
                id: scale
                origin.y: 7
                yScale: 0.3
            }
            SequentialAnimation {
                running: true
                PauseAnimation { duration: index * 90 }
                SequentialAnimation {
                    loops: Animation.Infinite
                    NumberAnimation { target: scale; property: "yScale"; from: 0.3; to: 1; duration: 500; easing.type: Easing.InOutQuad }
                    NumberAnimation { target: scale; property: "yScale"; from: 1; to: 0.3; duration: 500; easing.type: Easing.InOutQuad }
                }
            }
        }
    }
}
