import QtQuick
import QtTest
import Tessary.DesignSystem

Item {
    id: root
    width: 600
    height: 400

    Component { id: primary; TYPrimaryButton {} }
    Component {
        id: editableTitle
        EditableTitle {
            x: 20; y: 20; width: 300
            property var commits: []
            onCommitted: (t) => commits.push(t)
        }
    }
    Component { id: secondary; TYSecondaryButton {} }
    Component { id: ghost; TYGhostButton {} }
    Component { id: toggle; TYToggle {} }
    Component { id: segmented; TYSegmented {} }
    Component { id: checkbox; TYCheckbox { x: 100; y: 100 } }
    Component { id: avatar; TYAvatar {} }
    Component { id: pill; TYPill {} }
    Component { id: gutter; TYGutter {} }
    Component { id: kicker; TYMetaKicker {} }
    Component { id: tab; TYTab {} }
    Component { id: listRow; TYListRow { width: 300; Rectangle { width: 50; height: 20 } } }
    Component { id: displayHeader; TYDisplayHeader { width: 300 } }
    Component { id: themeAvatar; Avatar {} }
    Component { id: waveBars; WaveBars {} }
    Component { id: sectionHeader; TYSectionHeader { width: 300 } }
    Component { id: interactive; InteractiveButton { Rectangle { width: 80; height: 24; color: "transparent" } } }
    Component { id: modeChip; ModeChip {} }
    Component { id: recordingIndicator; RecordingIndicator {} }
    Component { id: emptyState; EmptyState {} }
    Component { id: sectionLabel; SectionLabel {} }
    Component { id: countBadge; CountBadge {} }
    Component { id: duePill; DuePill {} }
    Component { id: statTile; StatTile { width: 400 } }
    Component { id: copyButton; CopyButton {} }
    Component { id: emptyPane; EmptyPane { width: 500; height: 400 } }
    Component { id: inlineSpinner; InlineSpinner {} }

    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "Kit"
        when: windowShown

        function test_buttonsAreThirtyHighAndGrowWithTheirTitle() {
            for (const component of [primary, secondary, ghost]) {
                const brief = createTemporaryObject(component, root, { title: "Go" })
                const lengthy = createTemporaryObject(component, root, { title: "Export everything now" })
                compare(brief.height, 30)
                compare(lengthy.height, 30)
                verify(lengthy.width > brief.width)
                compare(lengthy.Accessible.name, "Export everything now")
            }
            const plain = createTemporaryObject(primary, root, { title: "Go" })
            const withIcon = createTemporaryObject(primary, root, { title: "Go", symbol: "mic" })
            verify(withIcon.width > plain.width)
        }

        function test_toggleAsksTheCallerAndFollowsItsValue() {
            const control = createTemporaryObject(toggle, root, { isOn: false })
            const spy = createTemporaryObject(spyComponent, root, { target: control, signalName: "toggled" })
            mouseClick(control)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], true)
            verify(!control.isOn)           // the caller owns the value
            compare(control.Accessible.description, "Off")
            const knob = findChild(control, "knob")
            compare(knob.x, 2)
            control.isOn = true
            tryCompare(knob, "x", 22)
            compare(control.Accessible.description, "On")
        }

        function test_segmentedWritesTheClickedValue() {
            const options = [{ value: "a", label: "All" }, { value: "o", label: "Open" }, { value: "o", label: "Again" }]
            const control = createTemporaryObject(segmented, root, { options: options, selection: "x" })
            compare(control.height, 26)
            verify(!findChild(control, "segment0").selected)
            const spy = createTemporaryObject(spyComponent, root, { target: control, signalName: "chosen" })
            mouseClick(findChild(control, "segment1"))
            compare(spy.signalArguments[0][0], "o")
            control.selection = "o"
            verify(findChild(control, "segment1").selected)
            verify(findChild(control, "segment2").selected)
            const empty = createTemporaryObject(segmented, root, { options: [] })
            compare(empty.width, 0)
            compare(empty.height, 0)
        }

        function test_checkboxAnswersClicksBesideItsBox() {
            const control = createTemporaryObject(checkbox, root, { done: false })
            compare(control.width, 20)
            const spy = createTemporaryObject(spyComponent, root, { target: control, signalName: "clicked" })
            mouseClick(control, -4, 10)
            compare(spy.count, 1)
            const hit = findChild(control, "hitArea")
            compare(hit.Accessible.name, "Mark as done")
            control.done = true
            compare(hit.Accessible.name, "Mark as not done")
            compare(hit.Accessible.description, "Done")
        }

        function test_initialsNumbersAndUpperCase() {
            compare(findChild(createTemporaryObject(avatar, root, { name: "" }), "initials").text, "?")
            compare(findChild(createTemporaryObject(avatar, root, { name: "ada byron lovelace" }), "initials").text, "AB")
            compare(findChild(createTemporaryObject(pill, root, { name: "   " }), "initials").text, "")
            compare(createTemporaryObject(gutter, root, { n: 7 }).text, "07")
            compare(createTemporaryObject(kicker, root, { label: "straße" }).text, "STRASSE")
        }

        function test_tabAndListRowSelection() {
            const on = createTemporaryObject(tab, root, { title: "Open", selected: true })
            const off = createTemporaryObject(tab, root, { title: "Open", selected: false })
            compare(on.height, off.height)
            verify(on.Accessible.selected)

            const row = createTemporaryObject(listRow, root, { selected: false })
            compare(row.height, 20 + 28)
            compare(findChild(row, "selectionBar").opacity, 0)
            row.selected = true
            tryCompare(findChild(row, "selectionBar"), "opacity", 1)
        }

        function test_themeAvatarAndWaveBars() {
            const a = createTemporaryObject(themeAvatar, root, { name: "alpha beta", size: 40 })
            compare(findChild(a, "initials").text, "AB")
            compare(createTemporaryObject(themeAvatar, root, { name: "  " }).paletteIndex, 0)
            compare(createTemporaryObject(waveBars, root, { count: 5 }).width, 20.5)
            const none = createTemporaryObject(waveBars, root, { count: 0 })
            compare(none.width, 0)
            compare(none.height, 16)
        }

        function test_sectionHeaderUpperCasesTitleButNotCount() {
            const header = createTemporaryObject(sectionHeader, root, { title: "Open items", count: "0", hasCount: true })
            compare(findChild(header, "title").text, "OPEN ITEMS")
            compare(findChild(header, "count").text, "0")
            verify(findChild(header, "count").visible)
            const bare = createTemporaryObject(sectionHeader, root, { title: "Notes" })
            verify(!findChild(bare, "count").visible)
        }

        function test_interactiveButtonScalesAndDimsWhilePressed() {
            const button = createTemporaryObject(interactive, root, { pressScale: 0.9 })
            button.down = true  // what a press shows
            tryCompare(button, "opacity", 0.85)
            tryCompare(button, "scale", 0.9)
            button.down = false
            tryCompare(button, "scale", 1)
        }

        function test_statusViewsReadOutTheirWords() {
            compare(createTemporaryObject(modeChip, root, { name: "Dictation" }).Accessible.name, "Mode: Dictation")
            const recording = createTemporaryObject(recordingIndicator, root, { recordingState: "recording" })
            compare(recording.Accessible.name, "Recording")
            compare(findChild(recording, "dot").color, DS.signalRecording)
            compare(createTemporaryObject(recordingIndicator, root, { recordingState: "Recording" }).Accessible.name, "Idle")
            const empty = createTemporaryObject(emptyState, root, { title: "Nothing yet", message: "", systemImage: "mic" })
            verify(empty.height > 32)
        }

        function test_themeKitViews() {
            compare(findChild(createTemporaryObject(sectionLabel, root, { text: "Open items" }), "text").text, "OPEN ITEMS")
            compare(findChild(createTemporaryObject(countBadge, root, { count: -3 }), "text").text, "-3")
            const overdue = createTemporaryObject(duePill, root, { text: "Overdue", dueState: "Overdue" })
            compare(findChild(overdue, "text").color, ThemeCol.redFg)
            const plain = createTemporaryObject(duePill, root, { text: "Tomorrow", dueState: "tomorrow" })
            fuzzyCompare(findChild(plain, "text").color.a, 0.55, 0.005)
            const bare = createTemporaryObject(statTile, root, { label: "Open", value: "12" })
            verify(!findChild(bare, "sub").visible)
            compare(bare.width, 400)
            const emphasized = createTemporaryObject(statTile, root,
                { label: "Overdue", value: "3", sub: "since Monday", emphasized: true, accent: ThemeCol.red })
            fuzzyCompare(findChild(emphasized, "card").color.a, 0.07, 0.005)
            fuzzyCompare(findChild(emphasized, "sub").color.a, 0.7, 0.005)
        }

        function test_copyButtonCopiesAndConfirmsForAMoment() {
            const button = createTemporaryObject(copyButton, root, { copyText: "the notes" })
            waitForRendering(button)
            mouseClick(button)
            compare(TYClipboard.plainText(), "the notes")
            verify(button.copied)
            compare(button.Accessible.name, "Copied")
            tryCompare(button, "copied", false, 3000)
            const empty = createTemporaryObject(copyButton, root, { copyText: "" })
            verify(!empty.enabled)
        }

        function test_emptyPaneShowsItsButtonOnlyWithLabelAndAction() {
            let clicks = 0
            const full = createTemporaryObject(emptyPane, root,
                { icon: "calendar", title: "No events", message: "Nothing today.", actionLabel: "Connect",
                  action: () => { clicks += 1 } })
            verify(findChild(full, "actionSlot").visible)
            mouseClick(findChild(full, "actionButton"))
            compare(clicks, 1)
            const labelOnly = createTemporaryObject(emptyPane, root, { title: "No events", actionLabel: "Connect" })
            verify(!findChild(labelOnly, "actionSlot").visible)
            const spinner = createTemporaryObject(inlineSpinner, root, { size: 16 })
            compare(spinner.width, 16)
            compare(spinner.Accessible.name, "Working")
        }

        function test_displayHeaderWrapsLongTitles() {
            const brief = createTemporaryObject(displayHeader, root, { eyebrow: "today", title: "Plan" })
            const lengthy = createTemporaryObject(displayHeader, root,
                { eyebrow: "today", title: "A very long title that cannot possibly fit on one line here" })
            verify(lengthy.height > brief.height)
            compare(findChild(lengthy, "title").Accessible.role, Accessible.Heading)
        }
    
        function typeText(text) {
            for (const c of text) keyClick(c)
        }

        function test_editableTitleCommitsAChangedTrimmedTitleOnce() {
            const t = createTemporaryObject(editableTitle, root, { text: "Standup" })
            verify(findChild(t, "titleRow").visible)
            compare(findChild(t, "renameButton").Accessible.name, "Rename")
            waitForRendering(t)
            mouseClick(findChild(t, "renameButton"))
            verify(t.editing)
            const field = findChild(t, "titleField")
            tryVerify(() => field.activeFocus)
            compare(field.text, "Standup")
            field.selectAll()
            typeText("  Weekly sync  ")
            keyClick(Qt.Key_Return)
            verify(!t.editing)
            compare(t.commits, ["Weekly sync"])
            field.forceActiveFocus()   // a late loss of focus commits nothing more
            root.forceActiveFocus()
            compare(t.commits.length, 1)
        }

        function test_editableTitleCancelsAndIgnoresBlankOrUnchangedDrafts() {
            const t = createTemporaryObject(editableTitle, root, { text: "Standup" })
            const field = findChild(t, "titleField")
            t.beginEditing()
            field.selectAll()
            typeText("Other")
            keyClick(Qt.Key_Escape)
            verify(!t.editing)
            compare(t.commits.length, 0)
            compare(findChild(t, "titleText").text, "Standup")

            t.begin = true                // the caller's trigger
            verify(t.editing)
            verify(!t.begin)
            compare(field.text, "Standup", "a new edit starts from the title")
            field.selectAll()
            typeText(" ")
            root.forceActiveFocus()       // clicking elsewhere commits like Return
            verify(!t.editing)
            t.beginEditing()
            keyClick(Qt.Key_Return)       // unchanged
            compare(t.commits.length, 0)
        }

        function test_editableTitleDoubleClickAndLineLimit() {
            const t = createTemporaryObject(editableTitle, root, {
                text: "A very long title that cannot possibly fit on one line of this narrow row", lineLimit: 1 })
            const label = findChild(t, "titleText")
            waitForRendering(t)
            verify(label.truncated)
            mouseDoubleClickSequence(label)
            verify(t.editing)
            compare(findChild(t, "titleField").text, t.text)
        }
    }
}
