// The layers over the session: the search overlay while a search is up, and
// the QA previews the launch line asks for — the notch panel on its own
// ("--panel <mode>") and the export sheet without a document over a dimmed
// window ("--sheet export"). A layer whose view no module registered shows
// nothing of its own.
import QtQuick
import Tessary.DesignSystem
import Tessary.NotchPanel
import Tessary.Shell

Item {
    id: layers
    required property AppModel model

    Loader {
        objectName: "searchOverlay"
        anchors.fill: parent
        active: layers.model.searchActive && source.toString() !== ""
        source: ScreenRegistry.layerComponent("searchOverlay")
    }

    Loader {
        objectName: "panelPreview"
        active: layers.model.panelPreviewMode !== ""
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: StandalonePanel {
            mode: layers.model.panelPreviewMode
            Component.onCompleted: controller.presented = true
        }
    }

    Loader {
        objectName: "exportSheetPreview"
        anchors.fill: parent
        active: layers.model.showsExportSheetPreview
        sourceComponent: Item {
            Rectangle {
                anchors.fill: parent
                color: "black"
                opacity: 0.5
            }
            Loader {
                anchors.centerIn: parent
                source: ScreenRegistry.layerComponent("exportSheet")
            }
        }
    }
}
