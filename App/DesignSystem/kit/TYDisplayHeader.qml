// The top of a page: eyebrow, display title (the serif only when it can set
// every character), optional subtitle.
import QtQuick
import Tessary.DesignSystem

Column {
    id: header
    property string eyebrow
    property string title
    property string subtitle
    property real size: 38

    spacing: 0

    Text {
        text: TYText.upper(header.eyebrow)
        font: TYFont.tracked(TYFont.eyebrow, TYTracking.eyebrow)
        color: TYColor.textDim
    }
    Text {
        objectName: "title"
        width: header.width
        topPadding: 14
        text: header.title
        font: TYFont.tracked(TYFont.displayFor(header.size, Font.Normal, header.title), header.size * -0.018)
        lineHeightMode: Text.FixedHeight
        lineHeight: fontMetrics.height + 2
        wrapMode: Text.Wrap
        color: TYColor.textPrimary
        Accessible.role: Accessible.Heading
        Accessible.name: header.title
        FontMetrics {
            id: fontMetrics
            font: TYFont.displayFor(header.size, Font.Normal, header.title)
        }
    }
    Text {
        visible: header.subtitle !== ""
        width: header.width
        topPadding: 14
        text: header.subtitle
        font: TYFont.bodyLarge
        lineHeightMode: Text.FixedHeight
        lineHeight: subtitleMetrics.height + 3
        wrapMode: Text.Wrap
        color: TYColor.textTertiary
        FontMetrics {
            id: subtitleMetrics
            font: TYFont.bodyLarge
        }
    }
}
