// A section heading with a trailing slot (`trailing` items) and a rule under it.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem

Item {
    id: rule
    property string title
    default property alias trailing: trailingSlot.data

    implicitHeight: rowLayout.implicitHeight + 10
    implicitWidth: rowLayout.implicitWidth

    RowLayout {
        id: rowLayout
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10
        Text {
            Layout.alignment: Qt.AlignBaseline
            text: rule.title
            font: TYFont.tracked(TYFont.sectionLabel, TYTracking.sectionLabel)
            color: TYColor.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: rule.title
        }
        Item { Layout.fillWidth: true }
        Item {
            id: trailingSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: TYColor.ruleStrong2
    }
}
