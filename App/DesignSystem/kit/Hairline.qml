// A 1-point rule as wide as offered.
import QtQuick
import QtQuick.Layouts
import Tessary.DesignSystem

Rectangle {
    implicitHeight: 1
    height: 1
    color: ThemeCol.hairline
    Layout.fillWidth: true
}
