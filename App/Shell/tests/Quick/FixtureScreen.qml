import QtQuick

// A registered screen for the host tests.
Item {
    required property QtObject model
    objectName: "fixtureScreen"
}
