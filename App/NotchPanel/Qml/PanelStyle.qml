pragma Singleton
// The drawer's type styles (points are logical pixels) and its red, until the
// design kit offers them.
import QtQuick
import Tessary.DesignSystem

QtObject {
    readonly property color red: Qt.rgba(255 / 255, 69 / 255, 58 / 255, 1)
    readonly property string uiFamily: TYFont.body.family
    readonly property string monoFamily: TYFont.timestamp.family

    function style(size, weight, mono) {
        return Qt.font({ family: mono ? monoFamily : uiFamily, pixelSize: size, weight: weight })
    }

    readonly property font tag: style(10, Font.DemiBold, false)
    readonly property font caption: style(11, Font.Normal, false)
    readonly property font timeLabelMono: style(12, Font.DemiBold, true)
    readonly property font digestLabel: Qt.font({ family: uiFamily, pixelSize: 11.5, weight: Font.Bold, letterSpacing: 0.7 })
    readonly property font subtitle: style(12.5, Font.Normal, false)
    readonly property font button: style(12.5, Font.DemiBold, false)
    readonly property font finePrint: style(11, Font.Normal, false)

    // The drawer's motion: a damped slide, or a short fade with reduce motion.
    function duration(reduceMotion) { return reduceMotion ? 200 : 500 }
    function easing(reduceMotion) { return reduceMotion ? Easing.InOutQuad : Easing.OutQuint }
}
