// The drawer's surface: square at the top, 26 px round at the bottom, black
// at the preference's opacity (opaque with reduce transparency), or a tint
// over a faint gradient when frosted; a light edge and a drop shadow. The
// content is not masked (a mask layer re-renders the whole card on every
// frame in software GL): what reaches the bottom corners rounds itself.
import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
import Tessary.NotchPanel

Item {
    id: chrome
    property bool frost: NotchAppearance.frost
    readonly property real surfaceOpacity: NotchAppearance.surfaceOpacity
    default property alias content: body.data
    implicitHeight: body.childrenRect.height

    component CardShape: Shape {
        id: shape
        property color fill: "black"
        property color stroke: "transparent"
        property real strokeWidth: 0
        readonly property real r: Math.min(26, width / 2, height)
        ShapePath {
            fillColor: shape.fill
            strokeColor: shape.stroke
            strokeWidth: shape.strokeWidth
            startX: 0; startY: 0
            PathLine { x: shape.width; y: 0 }
            PathLine { x: shape.width; y: shape.height - shape.r }
            PathArc { x: shape.width - shape.r; y: shape.height; radiusX: shape.r; radiusY: shape.r }
            PathLine { x: shape.r; y: shape.height }
            PathArc { x: 0; y: shape.height - shape.r; radiusX: shape.r; radiusY: shape.r }
            PathLine { x: 0; y: 0 }
        }
    }

    DropShadow {
        anchors.fill: surface
        source: surface
        radius: 24
        samples: 49
        verticalOffset: 12
        color: Qt.rgba(0, 0, 0, 0.5)
        cached: true
    }
    Item {
        id: surface
        anchors.fill: parent
        CardShape {
            id: fill
            anchors.fill: parent
            fill: Qt.rgba(0, 0, 0, chrome.surfaceOpacity)
        }
        // Frost: the tint over a faint light gradient (no blur on this platform).
        LinearGradient {
            anchors.fill: parent
            visible: chrome.frost
            source: fill
            start: Qt.point(0, 0)
            end: Qt.point(0, height)
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.10) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.03) }
            }
        }
    }
    Item {
        id: body
        width: parent.width
        height: chrome.height
    }
    // The light edge, brighter at the top.
    CardShape {
        id: edge
        anchors.fill: parent
        fill: "transparent"
        stroke: "white"
        strokeWidth: 0.6
        visible: false
    }
    LinearGradient {
        anchors.fill: parent
        source: edge
        start: Qt.point(0, 0)
        end: Qt.point(0, height)
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.2) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.05) }
        }
    }
}
