import QtQuick
import QtTest
import Tessary.Shell

Item {
    id: root
    width: 1180
    height: 800

    Component {
        id: sessionComponent
        AppModel {}
    }
    Component {
        id: sidebarComponent
        Sidebar { height: 700 }
    }
    Component {
        id: titleBarComponent
        TitleBar { width: 1180 }
    }
    Component {
        id: indexAlertComponent
        IndexAlert { }
    }
    Component {
        id: modelsSheetComponent
        ModelsRequiredHost { }
    }
    Component {
        id: layersComponent
        SessionLayers { width: 1180; height: 800 }
    }
    Component {
        id: hostComponent
        ScreenHost { width: 900; height: 700 }
    }

    TestCase {
        name: "Shell"
        when: windowShown

        // Views of the process's one application model, which outlive the views of a
        // test; each test starts from the same screen and layout.
        function makeSession() {
            const session = sessionComponent.createObject(root)
            session.screen = "dictations"
            session.sidebarCollapsed = false
            session.clearSearch()
            return session
        }

        function test_sidebarListsElevenScreensAndSelects() {
            const session = makeSession()
            const sidebar = createTemporaryObject(sidebarComponent, root, { model: session })
            const ids = ["dictations", "scribe", "transcripts", "review", "chat", "commitments", "people",
                         "calendar", "vocab", "templates", "settings"]
            for (const id of ids)
                verify(findChild(sidebar, "sidebarRow_" + id) !== null, id)
            compare(findChild(sidebar, "count_dictations").text, "00")
            verify(!findChild(sidebar, "count_chat").visible)

            const chat = findChild(sidebar, "sidebarRow_chat")
            waitForRendering(sidebar)
            mouseClick(chat)
            compare(session.screen, "chat")
            compare(chat.Accessible.name, "Chat")
            verify(chat.Accessible.selected)
        }

        function test_sidebarCollapsesToARail() {
            const session = makeSession()
            const sidebar = createTemporaryObject(sidebarComponent, root, { model: session })
            compare(sidebar.width, 208)
            session.sidebarCollapsed = true
            tryCompare(sidebar, "width", 60)
            verify(!findChild(sidebar, "count_dictations").visible)
        }

        function test_titleBarBreadcrumbAndToggle() {
            const session = makeSession()
            const bar = createTemporaryObject(titleBarComponent, root, { model: session })
            compare(findChild(bar, "breadcrumb").text, "LIBRARY / DICTATIONS")
            session.screen = "vocab"
            compare(findChild(bar, "breadcrumb").text, "CONFIGURE / VOCABULARY")

            const toggle = findChild(bar, "sidebarToggle")
            compare(toggle.Accessible.name, "Hide Sidebar")
            waitForRendering(bar)
            mouseClick(toggle)
            verify(session.sidebarCollapsed)
            compare(toggle.Accessible.name, "Show Sidebar")
        }

        function test_searchKeys() {
            const session = makeSession()
            const bar = createTemporaryObject(titleBarComponent, root, { model: session })
            const field = findChild(bar, "searchField")
            bar.focusSearch()
            verify(field.activeFocus)
            keyClick(Qt.Key_Escape)          // no search: passed on
            verify(!session.searchActive)
            keySequence("a")
            keyClick(Qt.Key_Return)
            verify(session.searchActive)
            keyClick(Qt.Key_Escape)          // ends the search, keeps the text
            verify(!session.searchActive)
            compare(field.text, "a")
            keyClick(Qt.Key_Return)
            verify(session.searchActive)
            keyClick(Qt.Key_Backspace)       // emptying the field ends the search
            verify(!session.searchActive)
        }

        function test_searchFocusRequestsFocusTheFieldAndSelectItsText() {
            const session = makeSession()
            const bar = createTemporaryObject(titleBarComponent, root, { model: session })
            const field = findChild(bar, "searchField")
            field.text = "weekly"
            field.focus = false
            Routes.requestSearchFocus()
            verify(field.activeFocus)
            compare(field.selectedText, "weekly")
        }

        function test_captureButtonFollowsTheScreen() {
            const session = makeSession()
            const bar = createTemporaryObject(titleBarComponent, root, { model: session })
            const button = findChild(bar, "captureButton")
            const cases = [["dictations", "New Dictation"], ["scribe", "Start Meeting"],
                           ["transcripts", "Import Recording"], ["chat", "New Note"]]
            for (const c of cases) {
                session.screen = c[0]
                compare(button.Accessible.name, c[1], c[0])
                verify(button.enabled)
            }
        }

        function test_captureWithModelsMissingAsksForThem() {
            const session = makeSession()
            const bar = createTemporaryObject(titleBarComponent, root, { model: session })
            const button = findChild(bar, "captureButton")
            session.screen = "transcripts"
            waitForRendering(bar)
            mouseClick(button)
            compare(session.modelsNeeded, "transcription")
            session.screen = "chat"
            mouseClick(button)
            compare(session.modelsNeeded, "note")
            session.modelsNeeded = ""
        }

        function test_footerNoteAndAccountMenu() {
            const session = makeSession()
            const sidebar = createTemporaryObject(sidebarComponent, root, { model: session })
            const footer = findChild(sidebar, "sidebarFooter")
            compare(findChild(footer, "vaultLine").text,
                    "On-device only. Your recordings and words stay on this computer.")
            const menuButton = findChild(footer, "accountMenuButton")
            compare(menuButton.Accessible.name, "Account menu")
            waitForRendering(sidebar)
            mouseClick(menuButton)
            const menu = findChild(footer, "accountMenu")
            tryVerify(() => menu.opened)
            compare(menu.count, 6)
            verify(!menu.itemAt(2).enabled)   // no update feed in this build
            compare(menu.itemAt(3).text, "Reveal Crash Reports")
            menu.close()
            compare(findChild(footer, "versionText").text, "Version 0.1 (1)")
        }

        function test_hostShowsRegisteredScreensOnly() {
            const session = makeSession()
            const host = createTemporaryObject(hostComponent, root, { model: session })
            const loader = findChild(host, "screenLoader")
            compare(loader.item, null)
            session.screen = "chat"
            tryVerify(() => loader.item !== null)
            compare(loader.item.objectName, "fixtureScreen")
            compare(loader.item.model, session)
            session.screen = "people"
            compare(loader.item, null)
        }
    
        function test_indexAlertShowsTheProblemAndOkClearsIt() {
            const session = makeSession()
            const alert = createTemporaryObject(indexAlertComponent, root, { model: session })
            verify(!alert.visible)
            session.indexingProblem = "“Standup” couldn’t be added to search."
            tryVerify(() => alert.opened)
            compare(alert.title, "Search index not updated")
            compare(alert.contentItem.text, "“Standup” couldn’t be added to search.")
            alert.accept()
            tryCompare(session, "indexingProblem", "")
        }

        function test_modelsSheetWaitsForItsActionAndCloseClearsIt() {
            const session = makeSession()
            const sheet = createTemporaryObject(modelsSheetComponent, root, { model: session })
            verify(!sheet.visible)
            session.modelsNeeded = "transcription"
            tryVerify(() => sheet.opened)
            const message = findChild(sheet, "modelsRequiredMessage")
            verify(message.text.indexOf("start this transcription") >= 0, message.text)
            session.modelsNeeded = "no such action"   // ignored
            compare(session.modelsNeeded, "transcription")
            const close = findChild(sheet, "modelsRequiredClose")
            waitForRendering(sheet.contentItem)
            mouseClick(close)
            tryCompare(session, "modelsNeeded", "")
            tryVerify(() => !sheet.visible)
        }

        function test_qaLayersFollowTheLaunchLine() {
            const session = makeSession()
            const layers = createTemporaryObject(layersComponent, root, { model: session })
            compare(session.panelPreviewMode, "recall")
            verify(findChild(layers, "panelPreview").active)
            verify(!findChild(layers, "exportSheetPreview").active)
            verify(!findChild(layers, "searchOverlay").active, "no overlay is registered")
        }
    }
}
