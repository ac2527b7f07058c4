// A centred block for a screen with nothing to show yet.
import QtQuick
import Tessary.DesignSystem

Column {
    id: state
    property string title
    property string message
    property string systemImage

    padding: 16
    spacing: 8

    TYSymbol {
        anchors.horizontalCenter: parent.horizontalCenter
        name: state.systemImage
        size: 22
        color: DS.secondaryLabel
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: state.title
        font: DS.titleFont
        color: DS.label
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: state.message
        font: DS.bodyFont
        color: DS.secondaryLabel
        horizontalAlignment: Text.AlignHCenter
    }
}
