// A symbol drawn as a tinted Adwaita symbolic icon; decorative, so hidden
// from accessibility.
import QtQuick
import Qt5Compat.GraphicalEffects
import Tessary.DesignSystem

Item {
    id: root
    property string name
    property color color: TYColor.textPrimary
    property real size: 14

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        id: image
        anchors.fill: parent
        source: TYSymbols.url(root.name)
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: false
    }
    ColorOverlay {
        anchors.fill: image
        source: image
        color: root.color
        visible: image.status === Image.Ready
    }
}
