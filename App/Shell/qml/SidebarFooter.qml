// The foot of the sidebar: the local-vault note and the account row, or, in
// the rail, the lock and the avatar; the account menu opens About, Privacy &
// Security, Check for Updates… and Quit.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessary.DesignSystem
import Tessary.Shell

Item {
    id: footer
    required property AppModel model
    readonly property bool collapsed: model.sidebarCollapsed
    readonly property string vaultLine: "On-device only. Your recordings and words stay on this computer."

    implicitHeight: collapsed ? railColumn.implicitHeight + 4 : expandedColumn.implicitHeight

    AccountModel {
        id: account
    }

    component Avatar: Rectangle {
        property real diameter: 24
        width: diameter
        height: diameter
        radius: diameter / 2
        color: "transparent"
        border.width: 1
        border.color: TYColor.ruleStrong
        Accessible.ignored: true
        Text {
            anchors.centerIn: parent
            text: TYText.initials(footer.model.userName)
            font: TYFont.label(9.5, Font.Bold)
            color: TYColor.textMuted2
        }
    }

    Menu {
        id: accountMenu
        objectName: "accountMenu"
        MenuItem { text: "About Tessary"; onTriggered: about.open() }
        MenuItem { text: "Privacy & Security"; onTriggered: privacy.open() }
        MenuItem {
            text: "Check for Updates…"
            enabled: account.canCheckForUpdates
            onTriggered: { account.checkForUpdates(); updates.open() }
        }
        MenuItem { text: "Reveal Crash Reports"; onTriggered: account.revealCrashReports() }
        MenuSeparator {}
        MenuItem { text: "Quit Tessary"; onTriggered: Termination.requestQuit() }
    }

    Popup {
        id: about
        objectName: "aboutPopover"
        width: 260
        padding: 12
        y: -implicitHeight - 8
        background: Rectangle { color: TYColor.fieldBg; radius: TYMetric.radiusMenu; border.color: TYColor.ruleBorder }
        contentItem: Column {
            spacing: 6
            Text { text: "Tessary"; font: TYFont.rowTitle; color: TYColor.textPrimary }
            Text { objectName: "versionText"; text: account.versionText; font: TYFont.finePrint; color: TYColor.textQuaternary }
            Text {
                width: 236
                text: "Voice notes that remember. Everything runs on your computer."
                font: TYFont.finePrint
                color: TYColor.textQuaternary
                wrapMode: Text.Wrap
            }
        }
    }
    Popup {
        id: privacy
        width: 300
        padding: 12
        y: -implicitHeight - 8
        background: Rectangle { color: TYColor.fieldBg; radius: TYMetric.radiusMenu; border.color: TYColor.ruleBorder }
        contentItem: Column {
            spacing: 6
            Text { text: "Privacy & Security"; font: TYFont.rowTitle; color: TYColor.textPrimary }
            Text {
                width: 276
                text: "Your audio, transcripts and memory stay on this computer. Everything is processed entirely on-device — nothing is uploaded, no cloud, no account."
                font: TYFont.finePrint
                color: TYColor.textQuaternary
                wrapMode: Text.Wrap
            }
        }
    }
    Popup {
        id: updates
        width: 260
        padding: 12
        y: -implicitHeight - 8
        background: Rectangle { color: TYColor.fieldBg; radius: TYMetric.radiusMenu; border.color: TYColor.ruleBorder }
        contentItem: Text {
            width: 236
            text: account.updateResult === "" ? "Checking for updates…" : account.updateResult
            font: TYFont.finePrint
            color: TYColor.textQuaternary
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        id: expandedColumn
        visible: !footer.collapsed
        width: footer.width
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 13
            spacing: 5
            Accessible.role: Accessible.StaticText
            Accessible.name: "LOCAL VAULT. " + footer.vaultLine
            Rectangle { Layout.fillWidth: true; Layout.topMargin: -13; height: 1; color: TYColor.rulePanel }
            RowLayout {
                spacing: 7
                TYSymbol { name: "lock"; size: 12; color: TYColor.accent }
                Text { text: "LOCAL VAULT"; font: TYFont.tracked(TYFont.subLabel, TYTracking.subLabel); color: TYColor.accent }
            }
            Text {
                objectName: "vaultLine"
                Layout.fillWidth: true
                text: footer.vaultLine
                font: TYFont.finePrint
                color: TYColor.textQuaternary
                wrapMode: Text.Wrap
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            height: 1
            color: TYColor.rulePanel
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            spacing: 9
            Avatar { diameter: 24 }
            Text {
                Layout.fillWidth: true
                text: footer.model.userName
                font: TYFont.ui(11.5, Font.DemiBold)
                color: TYColor.textStrong
                elide: Text.ElideRight
                Accessible.name: "Account: " + footer.model.userName
            }
            AbstractButton {
                objectName: "accountMenuButton"
                implicitWidth: 22
                implicitHeight: 22
                Accessible.name: "Account menu"
                background: null
                contentItem: Text {
                    text: "\u22EF"
                    horizontalAlignment: Text.AlignHCenter
                    font: TYFont.ui(13, Font.Medium)
                    color: TYColor.textDim2
                }
                onClicked: accountMenu.popup()
            }
        }
    }

    ColumnLayout {
        id: railColumn
        visible: footer.collapsed
        width: footer.width
        spacing: 12
        TYSymbol {
            Layout.alignment: Qt.AlignHCenter
            name: "lock"
            size: 13
            color: TYColor.accent
            Accessible.ignored: false
            Accessible.name: "Local Vault — your recordings and words stay on this computer."
            ToolTip.visible: lockHover.hovered
            ToolTip.text: Accessible.name
            HoverHandler { id: lockHover }
        }
        AbstractButton {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 26
            implicitHeight: 26
            Accessible.name: "Account: " + footer.model.userName
            ToolTip.visible: hovered
            ToolTip.text: footer.model.userName
            background: null
            contentItem: Avatar { diameter: 26 }
            onClicked: accountMenu.popup()
        }
    }
}
