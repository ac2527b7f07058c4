// A title shown as text that turns into a one-line field to rename it: the
// pencil, a double click, the context menu's "Rename" or `begin` start the
// edit; Return or a click elsewhere commits, Escape cancels. The view never
// keeps a title: a changed, trimmed one goes to `committed`, and the caller
// saves it and passes the new `text`.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessary.DesignSystem

Item {
    id: title

    property string text
    // The type style used when neither `displaySize` nor `useFont` is given.
    property font style: TYFont.body
    property bool useFont: false
    property font explicitFont: TYFont.body
    // Greater than 0: the display face at this size, chosen for `text`.
    property real displaySize: 0
    property int displayWeight: Font.Normal
    property real tracking: 0
    property color color: TYColor.textPrimary
    property int lineLimit: 1
    // The caller's trigger; reads false again once editing starts.
    property bool begin: false

    signal committed(string title)

    property bool editing: false
    property string draft: ""
    property bool hovering: false

    // The same face in both modes, so the field looks like the title it replaces.
    readonly property font typeFont: displaySize > 0
        ? TYFont.tracked(TYFont.displayFor(displaySize, displayWeight, text), tracking)
        : useFont ? TYFont.tracked(explicitFont, tracking) : style

    implicitWidth: editing ? field.implicitWidth : row.implicitWidth
    implicitHeight: editing ? field.implicitHeight : row.implicitHeight

    function beginEditing() {
        title.draft = title.text
        title.editing = true
        field.forceActiveFocus()
    }
    function commit() {
        title.editing = false
        const candidate = TYText.committedTitle(title.draft, title.text)
        if (candidate !== "") title.committed(candidate)
    }
    function cancel() {
        title.editing = false
    }

    onBeginChanged: {
        if (!begin) return
        beginEditing()
        begin = false
    }

    // Below the row, so the pencil keeps its own clicks.
    MouseArea {
        objectName: "titleArea"
        anchors.fill: row
        enabled: !title.editing
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton) title.beginEditing() }
        onClicked: (mouse) => { if (mouse.button === Qt.RightButton) contextMenu.popup() }
    }

    RowLayout {
        id: row
        objectName: "titleRow"
        visible: !title.editing
        width: parent.width
        spacing: 6

        Text {
            objectName: "titleText"
            Layout.fillWidth: true
            text: title.text
            font: title.typeFont
            color: title.color
            maximumLineCount: title.lineLimit
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
        AbstractButton {
            id: pencil
            objectName: "renameButton"
            padding: 5
            Accessible.name: "Rename"
            ToolTip.visible: hovered
            ToolTip.text: "Rename"
            background: null
            contentItem: TYSymbol {
                name: "pencil"
                size: 12
                color: title.hovering ? TYColor.accent : TYColor.textDim
            }
            onClicked: title.beginEditing()
        }
    }

    // The whole row: pointer tracking, double click, context menu and help.
    HoverHandler {
        id: hover
        enabled: !title.editing
        onHoveredChanged: title.hovering = hovered
    }
    ToolTip.visible: hover.hovered && !pencil.hovered && !title.editing
    ToolTip.delay: 600
    ToolTip.text: "Click the pencil (or double-click) to rename"

    Menu {
        id: contextMenu
        objectName: "titleMenu"
        MenuItem { text: "Rename"; onTriggered: title.beginEditing() }
    }

    TextField {
        id: field
        objectName: "titleField"
        visible: title.editing
        width: parent.width
        text: title.draft
        onTextEdited: title.draft = text
        placeholderText: "Title"
        Accessible.name: "Title"
        font: title.typeFont
        color: title.color
        padding: 0
        background: null
        onAccepted: if (title.editing) title.commit()
        Keys.onEscapePressed: title.cancel()
        onActiveFocusChanged: if (!activeFocus && title.editing) title.commit()
    }
}
