// A small upper-case label in the caller's colour, one line.
import QtQuick
import Tessary.DesignSystem

Text {
    property string label
    text: TYText.upper(label)
    font: TYFont.tracked(TYFont.subLabel, 1.62)
    maximumLineCount: 1
    elide: Text.ElideRight
}
