import QtQuick
import QtTest
import Tessary.DesignSystem

TestCase {
    name: "Theme"

    function test_palette() {
        compare(ThemeCol.accent, Qt.rgba(10 / 255, 132 / 255, 255 / 255, 1))
        fuzzyCompare(ThemeCol.window.r, 0.09, 0.005)
        fuzzyCompare(ThemeCol.window.a, 0.62, 0.005)
        fuzzyCompare(ThemeCol.textLabel.a, 0.32, 0.005)
        compare(ThemeSpace.content, 28)
        compare(ThemeRadius.cardLg, 16)
        compare(DS.radiusPill, 999)
        compare(DS.brandInk, DS.label)
    }

    function test_severity() {
        compare(ThemeSev.pair("OVERDUE").fg, ThemeCol.redFg)
        compare(ThemeSev.pair("done").fg, ThemeCol.greenFg)
        compare(ThemeSev.dot("done"), Qt.rgba(1, 1, 1, 0.4))
        compare(ThemeSev.dot("today"), ThemeCol.amber)
    }

    function test_styles() {
        compare(ThemeStyle.statNumber.weight, Font.Bold)
        fuzzyCompare(ThemeStyle.statNumber.letterSpacing, -0.9, 1 / 64)
        compare(ThemeStyle.mono(ThemeStyle.statNumber), ThemeStyle.statNumber)
    }
}
