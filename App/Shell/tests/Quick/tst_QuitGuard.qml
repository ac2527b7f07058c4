import QtQuick
import QtTest
import Tessary.Shell

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: guardComponent
        QuitGuard { anchors.centerIn: parent }
    }

    TestCase {
        name: "QuitGuard"
        when: windowShown

        function test_refusedQuitShowsTheGuardAndOkClearsIt() {
            const guard = createTemporaryObject(guardComponent, root)
            verify(!guard.visible)
            Termination.requestQuit()
            tryVerify(() => guard.opened)
            compare(guard.title, "Tessary couldn’t quit yet")
            compare(findChild(guard, "quitGuardMessage").text,
                    "These are still finishing:\n\n\u2022 testing the quit guard: it refused\n\n"
                    + "Try quitting again once they’re done.")
            guard.accept()
            tryCompare(Termination, "unfinished", [])
        }
    }
}
