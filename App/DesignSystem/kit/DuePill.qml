// A due-date pill coloured by its severity: give `dueState` (a word such as
// "overdue") or a `pair` ({fg, bg}) directly.
import QtQuick
import Tessary.DesignSystem

Rectangle {
    id: pill
    property string text
    property string dueState
    property var pair: ThemeSev.pair(dueState)

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: ThemeRadius.chip
    color: pill.pair.bg

    Text {
        id: label
        objectName: "text"
        anchors.centerIn: parent
        text: pill.text
        font: ThemeStyle.pill
        color: pill.pair.fg
    }
}
