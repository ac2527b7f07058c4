import QtQuick
import QtTest
import Tessary.NotchPanel
import Tessary.NotchPanel.Testing

TestCase {
    id: testCase
    name: "NotchPanel"
    when: windowShown
    visible: true
    width: 680
    height: 600

    Component {
        id: panelComponent
        RedesignPanel {
            property var reported: []
            controller: RedesignPanelController { }
            onHeightReported: (h) => reported.push(h)
        }
    }
    Component { id: recorderComponent; CallbackRecorder { } }
    Component { id: standaloneComponent; StandalonePanel { } }

    property var recorder: null

    // A presented drawer, callbacks recorded, with `state` applied.
    function make(state, withCallbacks) {
        var panel = createTemporaryObject(panelComponent, testCase)
        verify(panel)
        if (withCallbacks !== false) {
            recorder = createTemporaryObject(recorderComponent, testCase)
            recorder.attach(panel.controller)
        }
        var c = panel.controller
        for (var key in state) c[key] = state[key]
        c.presented = true
        tryCompare(find(panel, "drawerRoot"), "y", 0)
        return panel
    }

    function find(root, name) {
        var item = findChild(root, name)
        verify(item, "no item named " + name)
        return item
    }

    function shoot(panel, name) {
        var done = false
        var ok = panel.grabToImage(function(result) {
            done = result.saveToFile(screenshotDir + "/" + name + ".png")
        })
        verify(ok)
        tryVerify(function() { return done }, 3000, "screenshot " + name)
    }

    function result(inserted) {
        return { documentID: "doc-1", insertedText: "See you at three.", appName: "Editor",
                 bundleID: "org.example.editor", wasInserted: inserted }
    }

    // MARK: dictation card

    function test_dictationCard_data() {
        return [
            { tag: "listening", state: { phase: "listening", caption: "Let's meet on Thursday", handsFree: true, elapsed: "0:07" },
              status: "On-device · Auto-Context", warning: false, section: "none", stop: true, header: "Listening…" },
            { tag: "micError", state: { phase: "micError" },
              status: "On-device · Auto-Context", warning: true, section: "none", stop: false, header: "Microphone unavailable" },
            { tag: "modelMissing", state: { phase: "modelMissing", note: "Downloading the speech model… 42%",
                                             speechModelOffer: "Resume download", caption: "The speech model download didn't finish. Resume it to dictate — it picks up where it stopped." },
              status: "Downloading the speech model… 42%", warning: true, section: "speechModel", stop: false, header: "Speech model not downloaded" },
            { tag: "completed", state: { phase: "completed", caption: "See you at three.", result: result(true) },
              status: "On-device · Auto-Context", warning: false, section: "result", stop: false, header: "Inserted" },
            { tag: "copied", state: { phase: "completed", caption: "See you at three.", result: result(false) },
              status: "On-device · Auto-Context", warning: false, section: "result", stop: false, header: "Copied" },
            { tag: "polishFailed", state: { phase: "completed", note: "Polish couldn’t run — your text is unchanged.", result: result(true) },
              status: "Polish couldn’t run — your text is unchanged.", warning: true, section: "result", stop: false, header: "Inserted" },
            { tag: "savedWithoutPolish", state: { phase: "completed", note: "Saved — Polish didn’t run; reprocess in Dictations", result: result(true) },
              status: "Saved — Polish didn’t run; reprocess in Dictations", warning: false, section: "result", stop: false, header: "Inserted" },
            { tag: "replaced", state: { phase: "completed", result: result(true),
                                        replacement: { outcome: "replaced", original: "a", transformed: "b", appName: "Editor", undone: false } },
              status: "On-device · Auto-Context", warning: false, section: "replacement", stop: false, header: "Inserted" },
        ]
    }

    function test_dictationCard(data) {
        var panel = make(data.state)
        var c = panel.controller
        compare(find(panel, "statusText").text, data.status)
        compare(c.dictationWarning, data.warning)
        compare(c.dictationSection, data.section)
        compare(find(panel, "stop").visible, data.stop)
        compare(find(panel, "headerStatus").text, data.header)
        compare(find(panel, "resultSection").visible, data.section === "result")
        shoot(panel, "dictation-" + data.tag)
    }

    function test_htmlCaptionIsShownAsWritten() {
        var html = "<b>bold</b> <img src=\"http://example.invalid/x.png\"> &amp;"
        var panel = make({ phase: "listening", caption: html })
        var caption = find(panel, "caption")
        compare(caption.textFormat, Text.PlainText)
        compare(caption.text, html)
        var answerPanel = make({ mode: "recall", recallQuestion: "<i>Who?</i>", recallAnswer: html })
        compare(find(answerPanel, "answer").textFormat, TextEdit.PlainText)
        compare(find(answerPanel, "question").textFormat, Text.PlainText)
        shoot(panel, "dictation-html-caption")
    }

    function test_resultActionsMarkTheCardBeforeTheirCallback() {
        var panel = make({ phase: "completed", result: result(true) })
        mouseClick(find(panel, "done"))
        compare(recorder.calls, ["done"])
        mouseClick(find(panel, "rewrite"))
        compare(recorder.calls, ["done", "rewriteResult [acted]"])
        panel.controller.isTransforming = true
        mouseClick(find(panel, "polish"))
        compare(recorder.calls.length, 2, "Polish is disabled while transforming")
        mouseClick(find(panel, "rewrite"))
        compare(recorder.calls.length, 3, "Rewrite stays enabled")
    }

    function test_speechModelOfferAndDownload() {
        var panel = make({ phase: "modelMissing", speechModelOffer: "Download speech model" })
        var offer = find(panel, "speechModelOffer")
        verify(offer.visible)
        mouseClick(offer)
        compare(recorder.calls, ["downloadSpeechModel"])
        panel.controller.speechModelDownloading = true
        verify(!offer.visible)
    }

    // MARK: frame

    function test_lockedTabShowsItsReasonInsteadOfOpening() {
        var panel = make({ mode: "recall", recallBusy: true, recallQuestion: "Who owns the launch?" })
        var dictateTab = find(panel, "tab-dictate")
        compare(dictateTab.Accessible.name, "Dictate. Unavailable. Recall is still running.")
        compare(find(panel, "tab-recall").Accessible.name, "Recall")
        verify(find(panel, "tab-recall").selected)
        mouseClick(dictateTab)
        compare(recorder.calls, [])
        verify(find(panel, "lockNote").visible)
        shoot(panel, "frame-lock-note")
        mouseClick(find(panel, "tab-recall"))
        compare(recorder.calls, ["requestMode:recall"])
        verify(!find(panel, "lockNote").visible)

        mouseClick(dictateTab)
        verify(find(panel, "lockNote").visible)
        panel.controller.recallBusy = false  // the activity changes
        verify(!find(panel, "lockNote").visible)
    }

    function test_closeControlCollapsesWhileRunningAndDismissesOtherwise() {
        var panel = make({ phase: "listening", handsFree: true })
        var close = find(panel, "close")
        compare(close.Accessible.name, "Collapse. The recording continues.")
        mouseClick(close)
        mouseClick(find(panel, "stop"))
        panel.controller.phase = "done"
        compare(close.Accessible.name, "Dismiss")
        mouseClick(close)
        compare(recorder.calls, ["collapse", "stop", "dismiss"])
    }

    function test_islandAndHeightReports() {
        var panel = make({ mode: "ambient", meetingLive: true, elapsed: "12:04", meetingTitle: "Weekly sync" })
        var drawerHeight = find(panel, "drawerChrome").height
        verify(drawerHeight > panel.controller.topInset)
        compare(panel.reported[panel.reported.length - 1], drawerHeight)
        panel.controller.collapsed = true
        var island = find(panel, "island")
        compare(island.Accessible.name, "Meeting running, 12:04. Click to reopen.")
        verify(find(panel, "islandElapsed").visible)
        var islandHeight = find(panel, "islandChrome").height
        tryCompare(panel.reported, panel.reported.length - 1, islandHeight)
        compare(panel.reported[panel.reported.length - 1], islandHeight)
        compare(panel.fullCardHeight, drawerHeight)
        wait(600)
        shoot(panel, "island-meeting")
        mouseClick(island)
        verify(!panel.controller.collapsed)

        var finishing = make({ phase: "finishing", collapsed: true })
        compare(find(finishing, "island").Accessible.name, "Dictate still working. Click to reopen.")
        verify(find(finishing, "islandSpinner").visible)
    }

    function test_reduceMotionFadesInPlace() {
        var panel = make({ phase: "idle" })
        panel.controller.presented = false
        // Without reduce motion the drawer leaves upwards.
        tryCompare(find(panel, "drawerRoot"), "y", -260)
        tryCompare(find(panel, "drawerRoot"), "opacity", 0)

        var recorder = createTemporaryObject(recorderComponent, testCase)
        recorder.setDesktopAnimations(false)
        tryCompare(NotchAppearance, "reduceMotion", true)
        panel.controller.presented = true
        tryCompare(find(panel, "drawerRoot"), "y", 0)
        panel.controller.presented = false
        tryCompare(find(panel, "drawerRoot"), "opacity", 0, 1000)
        compare(find(panel, "drawerRoot").y, 0)
        // Collapsing fades the card instead of sliding it away.
        panel.controller.presented = true
        panel.controller.collapsed = true
        tryCompare(find(panel, "drawerChrome"), "opacity", 0, 1000)
        compare(find(panel, "drawerChrome").y, 0)
        recorder.setDesktopAnimations(true)
        tryCompare(NotchAppearance, "reduceMotion", false)
    }

    function test_standaloneDrawerHasItsOwnControllerInTheGivenMode() {
        var panel = createTemporaryObject(standaloneComponent, testCase, { mode: "recall" })
        verify(panel)
        compare(panel.controller.mode, "recall")
        verify(find(panel, "tab-recall").selected)
        var other = createTemporaryObject(standaloneComponent, testCase, { mode: "command" })
        verify(other.controller !== panel.controller)
        compare(other.controller.mode, "command")
    }

    // MARK: ambient and call offer

    function test_ambientCard() {
        var panel = make({ mode: "ambient", meetingLive: true, meetingTitle: "Weekly sync", elapsed: "3:12" })
        compare(find(panel, "headerStatus").text, "Capturing on-device")
        verify(!find(panel, "resultBox").visible)
        verify(!find(panel, "copy").visible)
        compare(find(panel, "action-Catch up").help, "Summarize the meeting so far")
        mouseClick(find(panel, "action-Ask"))
        compare(recorder.calls, ["ambient:Ask"])
        panel.controller.runningAction = "Ask"
        panel.controller.ambientResult = "Listening for your question…"
        verify(!find(panel, "action-Actions").enabled)
        compare(find(panel, "action-Actions").opacity, 0.45)
        compare(find(panel, "runningRow").Accessible.name, "Ask, running")
        verify(find(panel, "copy").visible)
        shoot(panel, "ambient-running")
        panel.controller.runningAction = null
        panel.controller.ambientResult = "• Dana ships the beta on Friday\n• Sam books the venue"
        verify(find(panel, "action-Actions").enabled)
        shoot(panel, "ambient-result")
    }

    function test_callOffer() {
        var panel = make({ mode: "ambient", offering: true, meetingTitle: "Meeting call" })
        compare(find(panel, "headerStatus").text, "Call detected")
        compare(find(panel, "offerLine").text, "Meeting call · transcribed on-device, nothing leaves your computer.")
        mouseClick(find(panel, "startScribing"))
        mouseClick(find(panel, "notNow"))
        compare(recorder.calls, ["startScribe", "dismissOffer"])
        shoot(panel, "call-offer")
    }

    // MARK: command card

    function test_commandCard_data() {
        return [
            { tag: "noSelection", state: { mode: "command", rewriteBusy: true, commandStatus: "Select text, then try again." },
              presets: false, tryAgain: false, busy: true },
            { tag: "noSelectionIdle", state: { mode: "command", commandStatus: "Select text, then try again." },
              presets: false, tryAgain: true, busy: false },
            { tag: "selection", state: { mode: "command", commandSelection: "we should probably maybe meet", commandStatus: "Choose a rewrite, or speak an instruction." },
              presets: true, tryAgain: false, busy: false },
            { tag: "rewriting", state: { mode: "command", rewriteBusy: true, commandSelection: "we should probably maybe meet",
                                         commandInstruction: "Shorten", commandStatus: "Rewriting on-device…" },
              presets: false, tryAgain: false, busy: true },
            { tag: "replaced", state: { mode: "command", commandSelection: "we should probably maybe meet", commandInstruction: "Shorten",
                                        commandResult: "Let's meet.",
                                        replacement: { outcome: "replaced", original: "we should probably maybe meet", transformed: "Let's meet.", appName: "Editor", undone: false } },
              presets: false, tryAgain: false, busy: false },
            { tag: "copied", state: { mode: "command", commandSelection: "hello", commandResult: "Hello.",
                                      replacement: { outcome: "copied", original: "hello", transformed: "Hello.", appName: "that app", undone: false } },
              presets: false, tryAgain: false, busy: false },
        ]
    }

    function test_commandCard(data) {
        var panel = make(data.state)
        compare(find(panel, "headerStatus").text, "Transforming selection")
        compare(find(panel, "presetsRow").visible, data.presets)
        compare(find(panel, "tryAgain").visible, data.tryAgain)
        compare(find(panel, "busyRow").visible, data.busy)
        shoot(panel, "command-" + data.tag)
    }

    function test_commandActionsAndReplacement() {
        var panel = make({ mode: "command", commandSelection: "hello" })
        mouseClick(find(panel, "preset-Polish"))
        mouseClick(find(panel, "speak"))
        compare(recorder.calls, ["rewrite:Polish", "rewrite:__speak__"])
        compare(find(panel, "selectionPreview").text, "\u201Chello\u201D")

        panel.controller.commandResult = "Hello."
        panel.controller.replacement = { outcome: "replaced", original: "hello", transformed: "Hello.", appName: "Editor", undone: false }
        compare(find(panel, "replacementMessage").text, "Replaced in Editor")
        recorder.clear()
        var undo = find(panel, "replacement-undo")
        waitForItemPolished(undo.parent)
        waitForItemPolished(find(panel, "commandCard"))
        waitForRendering(panel)
        mouseClick(undo)
        compare(recorder.calls, ["undo"])
        panel.controller.isTransforming = true
        compare(find(panel, "replacementMessage").text, "Replacing in Editor…")
        verify(!find(panel, "replacement-undo").enabled)
    }

    function test_commandWithoutCallbacksOffersNoPresets() {
        var panel = make({ mode: "command", commandSelection: "hello" }, false)
        verify(!find(panel, "presetsRow").visible)
    }

    // MARK: recall card

    function test_recallCard() {
        var panel = make({ mode: "recall", recallBusy: true })
        compare(find(panel, "question").text, "…ask your memory aloud…")
        verify(!find(panel, "answerBox").visible)
        shoot(panel, "recall-listening")

        var citation = { documentID: "doc-7", title: "Launch review", quote: "Friday", segmentID: "s3", docKind: "meeting" }
        panel.controller.recallBusy = false
        panel.controller.recallPriorQuestion = "Who owns the launch?"
        panel.controller.recallQuestion = "When does it ship?"
        panel.controller.recallAnswer = "Dana said the beta ships on Friday [1]."
        panel.controller.recallSource = "Launch review"
        panel.controller.recallCitation = citation
        panel.controller.recallCitations = [citation]
        var link = find(panel, "sourceLink")
        verify(link.visible)
        verify(!find(panel, "sourceText").visible)
        compare(link.Accessible.name, "Open source, Launch review")
        compare(find(panel, "followUp").help, "Ask another question in this thread (Alt+Z)")
        shoot(panel, "recall-answer")
        mouseClick(link)
        mouseClick(find(panel, "followUp"))
        mouseClick(find(panel, "openInChat"))
        mouseClick(find(panel, "recallDone"))
        compare(recorder.calls, ["more:citation:Launch review", "requestMode:recall", "more:open-in-chat", "done"])

        panel.controller.recallCitation = null
        panel.controller.recallSource = "Sources not verified"
        verify(!find(panel, "sourceLink").visible)
        compare(find(panel, "sourceText").Accessible.name, "Source, Sources not verified")
    }
}
