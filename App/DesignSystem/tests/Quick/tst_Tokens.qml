import QtQuick
import QtTest
import Tessary.DesignSystem

TestCase {
    name: "Tokens"

    function test_colours() {
        compare(TYColor.windowBg, Qt.rgba(35 / 255, 35 / 255, 35 / 255, 1))
        compare(TYColor.onAccent, TYColor.textOnAccent)
        fuzzyCompare(TYColor.menuBarBg.a, 0.74, 0.005)
    }

    function test_metricsAndTracking() {
        compare(TYMetric.sidebarWidth, 208)
        compare(TYMetric.titleBarHeight, 44)
        fuzzyCompare(TYTracking.sectionLabel, 1.71, 1e-9)
    }

    function test_fonts() {
        compare(TYFont.sidebarItemSel.weight, Font.DemiBold)
        compare(TYFont.sectionLabel.family, "DejaVu Sans Mono")
        compare(TYFont.body.family, "DejaVu Sans")
        compare(TYFont.heroTitle.family, "Newsreader")
    }
}
