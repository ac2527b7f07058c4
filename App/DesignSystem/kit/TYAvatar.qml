// A person's initials in an outlined circle ("?" without a name); decorative.
import QtQuick
import Tessary.DesignSystem

Rectangle {
    id: avatar
    property string name
    property real size: 24

    width: size
    height: size
    radius: size / 2
    color: "transparent"
    border.width: 1
    border.color: TYColor.ruleStrong
    Accessible.ignored: true

    Text {
        objectName: "initials"
        anchors.centerIn: parent
        text: TYText.avatarInitials(avatar.name)
        font: TYFont.label(avatar.size * 0.4, Font.Bold)
        color: TYColor.textMuted2
    }
}
