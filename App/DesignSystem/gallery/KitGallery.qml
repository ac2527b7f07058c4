// Every kit control in its states, for a person to look at.
import QtQuick
import QtQuick.Window
import Tessary.DesignSystem

Window {
    width: 760
    height: 620
    visible: true
    color: TYColor.windowBg

    Column {
        x: 24
        y: 24
        spacing: 18

        TYDisplayHeader { width: 700; eyebrow: "design kit"; title: "Weekly planning"; subtitle: "Every control, on and off." }
        TYSectionRule { width: 700; title: "BUTTONS"; TYGhostButton { title: "Clear" } }
        Row {
            spacing: 12
            TYPrimaryButton { title: "Start" ; symbol: "mic" }
            TYPrimaryButton { title: "Export" }
            TYSecondaryButton { title: "Import"; symbol: "doc.text" }
            TYGhostButton { title: "Cancel" }
            TYToggle { isOn: true }
            TYToggle { isOn: false }
        }
        Row {
            spacing: 18
            TYTab { title: "Open"; selected: true }
            TYTab { title: "Done"; selected: false }
            TYSegmented {
                selection: "week"
                options: [{ value: "day", label: "Day" }, { value: "week", label: "Week" }, { value: "month", label: "Month" }]
            }
        }
        Row {
            spacing: 12
            TYPill { name: "Ada Byron" }
            TYAvatar { name: "Grace Hopper"; size: 40 }
            TYAvatar { name: ""; size: 24 }
            TYCheckbox { done: true }
            TYCheckbox { done: false }
            TYCheckbox { square: true; done: true }
            TYCheckbox { square: true; done: false }
            TYMetaKicker { label: "due today"; color: TYColor.accent }
            TYGutter { n: 7 }
        }
        Row {
            spacing: 12
            Avatar { name: "alpha beta"; size: 32 }
            Avatar { name: "Grace"; size: 32 }
            Avatar { name: ""; size: 32 }
            WaveBars { count: 5; color: TYColor.accent; anchors.verticalCenter: parent.verticalCenter }
            ClinicalNoticeLine { width: 400 }
        }
        TYListRow { width: 700; selected: true; Text { text: "A selected row"; font: TYFont.rowTitleSel; color: TYColor.textPrimary } }
        TYListRow { width: 700; selected: false; Text { text: "A row"; font: TYFont.rowTitle; color: TYColor.textMuted } }
        Row {
            spacing: 24
            EditableTitle { width: 320; text: "Weekly planning with the design team"; displaySize: 22 }
            EditableTitle { width: 320; text: "Renaming this one"; Component.onCompleted: beginEditing() }
        }
    }
}
