// A person's initials and name in an outlined capsule.
import QtQuick
import Tessary.DesignSystem

Rectangle {
    id: pill
    property string name

    implicitWidth: row.implicitWidth + 22
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: TYColor.ruleBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: name

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Text {
            objectName: "initials"
            anchors.verticalCenter: parent.verticalCenter
            text: TYText.initials(pill.name)
            font: TYFont.badge
            color: TYColor.textFaint2
            Accessible.ignored: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.name
            font: TYFont.control
            color: TYColor.textStrong
        }
    }
}
