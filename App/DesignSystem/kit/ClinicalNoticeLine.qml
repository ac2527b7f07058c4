// The caution under an output written by a clinical-note template; callers
// show it when the clinical-notice rule holds.
import QtQuick
import Tessary.DesignSystem

Text {
    text: "AI-generated from your recording. Check it before you rely on it."
    font: TYFont.finePrint
    color: TYColor.textDim
    topPadding: 10
    wrapMode: Text.Wrap
}
