// The drawer on its own, in another window, with a controller of its own
// set to `mode` (the "--panel" launch option, previews).
import QtQuick
import Tessary.NotchPanel

RedesignPanel {
    property string mode: "dictate"
    controller: RedesignPanelController { }
    Component.onCompleted: controller.mode = mode
    onModeChanged: controller.mode = mode
}
