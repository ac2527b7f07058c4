// A zero-padded row number in the gutter; decorative.
import QtQuick
import Tessary.DesignSystem

Text {
    property int n
    width: 18
    topPadding: 2
    text: TYText.gutter(n)
    font: TYFont.timestamp
    color: TYColor.ruleEmphasis
    horizontalAlignment: Text.AlignLeft
    Accessible.ignored: true
}
