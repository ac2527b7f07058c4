// The theme kit's avatar: initials on a gradient chosen from them.
import QtQuick
import QtQuick.Shapes
import Tessary.DesignSystem

Item {
    id: avatar
    property string name
    property real size: 32
    readonly property string initials: TYText.themeAvatarInitials(name)
    readonly property int paletteIndex: TYText.avatarPaletteIndex(initials)
    readonly property var palette: [["#0A84FF", "#5E5CE6"], ["#BF5AF2", "#8A2BE2"], ["#FF375F", "#FF6482"],
                                    ["#30D158", "#0A84FF"], ["#FF9F0A", "#FF375F"], ["#64D2FF", "#5E5CE6"]]

    width: size
    height: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: avatar.size; y2: avatar.size
                GradientStop { position: 0; color: avatar.palette[avatar.paletteIndex][0] }
                GradientStop { position: 1; color: avatar.palette[avatar.paletteIndex][1] }
            }
            PathAngleArc {
                centerX: avatar.size / 2; centerY: avatar.size / 2
                radiusX: avatar.size / 2; radiusY: avatar.size / 2
                startAngle: 0; sweepAngle: 360
            }
        }
    }
    Text {
        objectName: "initials"
        anchors.centerIn: parent
        text: avatar.initials
        font: TYFont.ui(avatar.size * 0.4, Font.Bold)
        color: "white"
    }
}
