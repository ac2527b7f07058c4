// Idle, listening or recording: a dot and a word, read out as the word.
import QtQuick
import Tessary.DesignSystem

Row {
    id: indicator
    // "idle", "listening" or "recording"
    property string recordingState: "idle"
    readonly property string word: recordingState === "recording" ? "Recording" : recordingState === "listening" ? "Listening" : "Idle"

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: word

    Rectangle {
        objectName: "dot"
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: indicator.recordingState === "recording" ? DS.signalRecording
             : indicator.recordingState === "listening" ? DS.signalListening : DS.secondaryLabel
        Accessible.ignored: true
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: indicator.word
        font: DS.captionFont
        color: DS.secondaryLabel
        Accessible.ignored: true
    }
}
