import QtQuick
import QtTest
import Tessary.Models

Item {
    id: root
    width: 1120
    height: 760

    Component { id: flowComponent; OnboardingFlow { anchors.fill: parent } }
    Component { id: requiredComponent; ModelsRequiredView { action: "summary" } }

    TestCase {
        name: "FirstRunFlow"
        when: windowShown

        function find(item, name) { return findChild(item, name) }

        function test_walkThroughTheFlow() {
            modelFiles.resetToPartialSpeech()
            const flow = createTemporaryObject(flowComponent, root)
            verify(flow)
            const finished = createTemporaryObject(signalSpyComponent, root, { target: flow, signalName: "finished" })
            verify(find(flow, "welcomePage"))
            verify(find(flow, "welcomeParagraph").text.indexOf("downloading the on-device models, and links you choose to open.") > 0)
            mouseClick(find(flow, "getStarted"))
            tryVerify(() => find(flow, "permissionsPage") !== null)
            compare(find(flow, "permissionControl0").title, "Allow")
            compare(find(flow, "permissionControl2").title, "Open Settings")
            mouseClick(find(flow, "permissionControl0"))
            tryVerify(() => !find(flow, "permissionControl0").visible)
            grabImage(flow).save(screenshotDir + "/permissions.png")

            mouseClick(find(flow, "continuePermissions"))
            tryVerify(() => find(flow, "modelPage") !== null)
            const download = find(flow, "downloadButton")
            verify(download.visible)
            compare(download.title, "Resume download")
            verify(!find(flow, "continueModel").visible)
            grabImage(flow).save(screenshotDir + "/model.png")
            mouseClick(download)
            tryVerify(() => find(flow, "installedLine").visible, 5000)
            verify(find(flow, "continueModel").visible)
            mouseClick(find(flow, "continueModel"))
            tryVerify(() => find(flow, "donePage") !== null)
            grabImage(flow).save(screenshotDir + "/done.png")
            mouseClick(find(flow, "startUsing"))
            compare(finished.count, 1)
        }
    }

    TestCase {
        name: "ModelsRequiredView"
        when: windowShown

        function test_downloadsWhatIsMissingAndConfirms() {
            modelFiles.resetToPartialSpeech()
            const view = createTemporaryObject(requiredComponent, root)
            verify(view)
            compare(findChild(view, "title").text, "Download the models first")
            verify(findChild(view, "explanation").text.indexOf("To write a summary, Tessary needs") > 0)
            compare(findChild(view, "closeButton").title, "Not now")
            compare(findChild(view, "downloadButton").title, "Resume download")
            grabImage(view).save(screenshotDir + "/required-missing.png")
            mouseClick(findChild(view, "downloadButton"))
            tryCompare(findChild(view, "title"), "text", "Models ready", 5000)
            compare(findChild(view, "closeButton").title, "Close")
            verify(!findChild(view, "downloadButton").visible)
            grabImage(view).save(screenshotDir + "/required-ready.png")
        }
    }

    Component { id: signalSpyComponent; SignalSpy {} }
}
