// The dark, softly lit backdrop: a vertical gradient with a warm glow at the
// top left and a cool one at the top right, each gone 700 points out.
import QtQuick
import QtQuick.Shapes
import Tessary.DesignSystem

Item {
    id: root

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: TYColor.wallpaperTop }
            GradientStop { position: 0.5; color: TYColor.wallpaperMid }
            GradientStop { position: 1.0; color: TYColor.wallpaperBottom }
        }
    }

    component Glow: Shape {
        id: glow
        property color tint
        property real unitX
        property real unitY
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: glow.width * glow.unitX
                centerY: glow.height * glow.unitY
                centerRadius: 700
                focalX: centerX
                focalY: centerY
                focalRadius: 0
                GradientStop { position: 0.0; color: Qt.rgba(glow.tint.r, glow.tint.g, glow.tint.b, 0.9) }
                GradientStop { position: 1.0; color: Qt.rgba(glow.tint.r, glow.tint.g, glow.tint.b, 0) }
            }
            startX: 0
            startY: 0
            PathLine { x: glow.width; y: 0 }
            PathLine { x: glow.width; y: glow.height }
            PathLine { x: 0; y: glow.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Glow { tint: TYColor.wallpaperWarm; unitX: 0.2; unitY: 0 }
    Glow { tint: TYColor.wallpaperCool; unitX: 0.84; unitY: 0.02 }
}
