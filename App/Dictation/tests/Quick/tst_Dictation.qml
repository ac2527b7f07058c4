import QtQuick
import QtTest
import Tessary.Dictation

Item {
    id: root
    width: 800
    height: 300

    DictationPillViewModel { id: pillModel }
    NotchDrawerModel { id: drawerModel }
    Component { id: pillComponent; DictationPill { viewModel: pillModel } }
    Component { id: drawerComponent; NotchDrawer { model: drawerModel } }

    TestCase {
        name: "DictationPill"
        when: windowShown

        function test_statesAndChip() {
            const pill = createTemporaryObject(pillComponent, root)
            compare(findChild(pill, "status").text, "Ready")
            verify(!findChild(pill, "modeChip").visible)
            pillModel.show("listening", "", "Email", false)
            compare(findChild(pill, "status").text, "Listening\u2026")
            compare(findChild(pill, "mark").kind, "listening")
            verify(findChild(pill, "modeChip").visible)
            pillModel.show("success", "Sent to the team.", "Email", true)
            compare(findChild(pill, "status").text, "Copied to clipboard")
            compare(findChild(pill, "mark").kind, "copied")
            pillModel.show("error", "Couldn't open the microphone. Check that an input device is connected and not in use by another app, then try again.", "raw", false)
            compare(findChild(pill, "mark").kind, "warning")
            verify(findChild(pill, "status").truncated)
            grabImage(pill).save(screenshotDir + "/pill-error.png")
        }
    }

    Component { id: micComponent; MicButton { size: 30 } }

    TestCase {
        name: "MicButton"
        when: windowShown

        function test_toggleAndWords() {
            const button = createTemporaryObject(micComponent, root)
            const spy = createTemporaryObject(spyComponent, root, { target: button, signalName: "toggled" })
            compare(button.Accessible.name, "Dictate")
            mouseClick(button)
            compare(spy.count, 1)
            button.starting = true
            compare(button.opacity, 0.65)
            compare(button.Accessible.name, "Stop dictation")
            button.permissionDenied = true
            verify(button.helpText.indexOf("privacy or sound settings") > 0)
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "NotchDrawer"
        when: windowShown

        function test_opensAfterRevealAndShowsTheCaption() {
            const drawer = createTemporaryObject(drawerComponent, root)
            drawerModel.state = "listening"
            drawerModel.caption = ""
            compare(findChild(drawer, "caption").text, "Listening\u2026")
            compare(drawerModel.accessibilityValue, "Listening")
            compare(findChild(drawer, "tab").width, 440)
            drawerModel.reveal()
            verify(!drawerModel.open)
            tryVerify(() => drawerModel.open, 1000)
            drawerModel.caption = "Let's move the review to Thursday afternoon"
            drawerModel.notchWidth = 150
            tryCompare(findChild(drawer, "tab"), "width", 390, 2000)
            wait(400)
            grabImage(drawer).save(screenshotDir + "/drawer.png")
        }
    }
}
