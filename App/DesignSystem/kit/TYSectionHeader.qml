// An upper-cased section label, an optional count at the far end, and a rule
// under the row.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem

Item {
    id: header
    property string title
    property string count
    property bool hasCount: false
    property color countColor: TYColor.textFaint2
    property color rule: TYColor.ruleStrong2

    implicitHeight: row.implicitHeight + TYMetric.sectionHeaderGap
    implicitWidth: row.implicitWidth

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        Text {
            objectName: "title"
            Layout.alignment: Qt.AlignBaseline
            text: TYText.upper(header.title)
            font: TYFont.tracked(TYFont.sectionLabel, TYTracking.sectionLabel)
            color: TYColor.textPrimary
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "count"
            Layout.alignment: Qt.AlignBaseline
            visible: header.hasCount
            text: header.count
            font: TYFont.tracked(TYFont.sectionLabel, TYTracking.sectionLabel)
            color: header.countColor
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: header.rule
    }
}
