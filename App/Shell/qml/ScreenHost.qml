// Shows the one screen named by the model, built from the component its
// module registered, with the model objects as its required properties. A
// screen nobody registered leaves the host empty.
import QtQuick
import Tessary.DesignSystem
import Tessary.Shell

Rectangle {
    id: host
    required property AppModel model
    

    objectName: "screenHost"
    color: TYColor.windowBg
    clip: true

    function rebuild() {
        const screenComponent = ScreenRegistry.componentFor(host.model.screen)
        if (screenComponent.toString() === "") {
            loader.source = ""
            return
        }
        loader.setSource(screenComponent, { "model": host.model })
    }
    Component.onCompleted: rebuild()

    Connections {
        target: host.model
        function onScreenChanged() { host.rebuild() }
    }

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
        onLoaded: fadeIn.restart()
    }

    NumberAnimation {
        id: fadeIn
        target: loader.item
        property: "opacity"
        from: 0
        to: 1
        duration: TYMotion.duration
        easing: TYMotion.easing
    }
}
