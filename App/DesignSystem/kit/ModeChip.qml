// A chip naming the current mode; read out as "Mode: <name>".
import QtQuick
import Tessary.DesignSystem

Rectangle {
    id: chip
    property string name

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: DS.controlBackground
    Accessible.role: Accessible.StaticText
    Accessible.name: "Mode: " + name

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.name
        font: DS.captionFont
        color: DS.label
        Accessible.ignored: true
    }
}
