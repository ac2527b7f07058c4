// The design kit's tokens as QML singletons: `TYColor.accent`,
// `TYFont.sidebarItem`, `TYTracking.rowTitle`, `TYMetric.sidebarWidth`.
// Values come from Tokens/DesignKit.h; every property is constant.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "App/DesignSystem/Tokens/DesignKit.h"

class QQmlEngine;
class QJSEngine;

namespace tessary::design {

QColor toQColor(const Rgba& rgba);

class TYColorTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TYColor)
  QML_SINGLETON

  Q_PROPERTY(QColor desktopBase READ desktopBase CONSTANT)
  Q_PROPERTY(QColor windowBg READ windowBg CONSTANT)
  Q_PROPERTY(QColor titleBarBg READ titleBarBg CONSTANT)
  Q_PROPERTY(QColor fieldBg READ fieldBg CONSTANT)
  Q_PROPERTY(QColor buttonHoverBg READ buttonHoverBg CONSTANT)
  Q_PROPERTY(QColor menuBarBg READ menuBarBg CONSTANT)
  Q_PROPERTY(QColor notchBg READ notchBg CONSTANT)
  Q_PROPERTY(QColor overlayHover READ overlayHover CONSTANT)
  Q_PROPERTY(QColor overlayHover2 READ overlayHover2 CONSTANT)
  Q_PROPERTY(QColor overlayActive READ overlayActive CONSTANT)
  Q_PROPERTY(QColor wallpaperWarm READ wallpaperWarm CONSTANT)
  Q_PROPERTY(QColor wallpaperCool READ wallpaperCool CONSTANT)
  Q_PROPERTY(QColor wallpaperTop READ wallpaperTop CONSTANT)
  Q_PROPERTY(QColor wallpaperMid READ wallpaperMid CONSTANT)
  Q_PROPERTY(QColor wallpaperBottom READ wallpaperBottom CONSTANT)
  Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
  Q_PROPERTY(QColor textBright READ textBright CONSTANT)
  Q_PROPERTY(QColor textStrong READ textStrong CONSTANT)
  Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
  Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
  Q_PROPERTY(QColor textMuted2 READ textMuted2 CONSTANT)
  Q_PROPERTY(QColor textMuted3 READ textMuted3 CONSTANT)
  Q_PROPERTY(QColor textTertiary READ textTertiary CONSTANT)
  Q_PROPERTY(QColor textQuaternary READ textQuaternary CONSTANT)
  Q_PROPERTY(QColor textFaint READ textFaint CONSTANT)
  Q_PROPERTY(QColor textFaint2 READ textFaint2 CONSTANT)
  Q_PROPERTY(QColor textFaint3 READ textFaint3 CONSTANT)
  Q_PROPERTY(QColor textDim READ textDim CONSTANT)
  Q_PROPERTY(QColor textDim2 READ textDim2 CONSTANT)
  Q_PROPERTY(QColor textDim3 READ textDim3 CONSTANT)
  Q_PROPERTY(QColor textDisabled READ textDisabled CONSTANT)
  Q_PROPERTY(QColor textOnAccent READ textOnAccent CONSTANT)
  Q_PROPERTY(QColor ruleHairline READ ruleHairline CONSTANT)
  Q_PROPERTY(QColor rulePanel READ rulePanel CONSTANT)
  Q_PROPERTY(QColor ruleBorder READ ruleBorder CONSTANT)
  Q_PROPERTY(QColor ruleStrong READ ruleStrong CONSTANT)
  Q_PROPERTY(QColor ruleStrong2 READ ruleStrong2 CONSTANT)
  Q_PROPERTY(QColor ruleEmphasis READ ruleEmphasis CONSTANT)
  Q_PROPERTY(QColor accent READ accent CONSTANT)
  Q_PROPERTY(QColor accentHover READ accentHover CONSTANT)
  Q_PROPERTY(QColor accentBright READ accentBright CONSTANT)
  Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)

 public:
  using QObject::QObject;
  QColor desktopBase() const { return toQColor(TYColor::desktopBase); }
  QColor windowBg() const { return toQColor(TYColor::windowBg); }
  QColor titleBarBg() const { return toQColor(TYColor::titleBarBg); }
  QColor fieldBg() const { return toQColor(TYColor::fieldBg); }
  QColor buttonHoverBg() const { return toQColor(TYColor::buttonHoverBg); }
  QColor menuBarBg() const { return toQColor(TYColor::menuBarBg); }
  QColor notchBg() const { return toQColor(TYColor::notchBg); }
  QColor overlayHover() const { return toQColor(TYColor::overlayHover); }
  QColor overlayHover2() const { return toQColor(TYColor::overlayHover2); }
  QColor overlayActive() const { return toQColor(TYColor::overlayActive); }
  QColor wallpaperWarm() const { return toQColor(TYColor::wallpaperWarm); }
  QColor wallpaperCool() const { return toQColor(TYColor::wallpaperCool); }
  QColor wallpaperTop() const { return toQColor(TYColor::wallpaperTop); }
  QColor wallpaperMid() const { return toQColor(TYColor::wallpaperMid); }
  QColor wallpaperBottom() const { return toQColor(TYColor::wallpaperBottom); }
  QColor textPrimary() const { return toQColor(TYColor::textPrimary); }
  QColor textBright() const { return toQColor(TYColor::textBright); }
  QColor textStrong() const { return toQColor(TYColor::textStrong); }
  QColor textSecondary() const { return toQColor(TYColor::textSecondary); }
  QColor textMuted() const { return toQColor(TYColor::textMuted); }
  QColor textMuted2() const { return toQColor(TYColor::textMuted2); }
  QColor textMuted3() const { return toQColor(TYColor::textMuted3); }
  QColor textTertiary() const { return toQColor(TYColor::textTertiary); }
  QColor textQuaternary() const { return toQColor(TYColor::textQuaternary); }
  QColor textFaint() const { return toQColor(TYColor::textFaint); }
  QColor textFaint2() const { return toQColor(TYColor::textFaint2); }
  QColor textFaint3() const { return toQColor(TYColor::textFaint3); }
  QColor textDim() const { return toQColor(TYColor::textDim); }
  QColor textDim2() const { return toQColor(TYColor::textDim2); }
  QColor textDim3() const { return toQColor(TYColor::textDim3); }
  QColor textDisabled() const { return toQColor(TYColor::textDisabled); }
  QColor textOnAccent() const { return toQColor(TYColor::textOnAccent); }
  QColor ruleHairline() const { return toQColor(TYColor::ruleHairline); }
  QColor rulePanel() const { return toQColor(TYColor::rulePanel); }
  QColor ruleBorder() const { return toQColor(TYColor::ruleBorder); }
  QColor ruleStrong() const { return toQColor(TYColor::ruleStrong); }
  QColor ruleStrong2() const { return toQColor(TYColor::ruleStrong2); }
  QColor ruleEmphasis() const { return toQColor(TYColor::ruleEmphasis); }
  QColor accent() const { return toQColor(TYColor::accent); }
  QColor accentHover() const { return toQColor(TYColor::accentHover); }
  QColor accentBright() const { return toQColor(TYColor::accentBright); }
  QColor onAccent() const { return toQColor(TYColor::onAccent); }
};

class TYFontTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TYFont)
  QML_SINGLETON

  Q_PROPERTY(QFont heroTitle READ heroTitle CONSTANT)
  Q_PROPERTY(QFont screenTitleL READ screenTitleL CONSTANT)
  Q_PROPERTY(QFont screenTitle READ screenTitle CONSTANT)
  Q_PROPERTY(QFont paneTitle READ paneTitle CONSTANT)
  Q_PROPERTY(QFont notchAnswer READ notchAnswer CONSTANT)
  Q_PROPERTY(QFont statNumeral READ statNumeral CONSTANT)
  Q_PROPERTY(QFont chatBody READ chatBody CONSTANT)
  Q_PROPERTY(QFont summaryBody READ summaryBody CONSTANT)
  Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
  Q_PROPERTY(QFont rowTitle READ rowTitle CONSTANT)
  Q_PROPERTY(QFont rowTitleSel READ rowTitleSel CONSTANT)
  Q_PROPERTY(QFont body READ body CONSTANT)
  Q_PROPERTY(QFont sidebarItem READ sidebarItem CONSTANT)
  Q_PROPERTY(QFont sidebarItemSel READ sidebarItemSel CONSTANT)
  Q_PROPERTY(QFont dense READ dense CONSTANT)
  Q_PROPERTY(QFont button READ button CONSTANT)
  Q_PROPERTY(QFont control READ control CONSTANT)
  Q_PROPERTY(QFont rowSubtitle READ rowSubtitle CONSTANT)
  Q_PROPERTY(QFont finePrint READ finePrint CONSTANT)
  Q_PROPERTY(QFont timestamp READ timestamp CONSTANT)
  Q_PROPERTY(QFont sectionLabel READ sectionLabel CONSTANT)
  Q_PROPERTY(QFont eyebrow READ eyebrow CONSTANT)
  Q_PROPERTY(QFont subLabel READ subLabel CONSTANT)
  Q_PROPERTY(QFont badge READ badge CONSTANT)
  Q_PROPERTY(QFont tagSmall READ tagSmall CONSTANT)

 public:
  using QObject::QObject;
  QFont heroTitle() const;
  QFont screenTitleL() const;
  QFont screenTitle() const;
  QFont paneTitle() const;
  QFont notchAnswer() const;
  QFont statNumeral() const;
  QFont chatBody() const;
  QFont summaryBody() const;
  QFont bodyLarge() const;
  QFont rowTitle() const;
  QFont rowTitleSel() const;
  QFont body() const;
  QFont sidebarItem() const;
  QFont sidebarItemSel() const;
  QFont dense() const;
  QFont button() const;
  QFont control() const;
  QFont rowSubtitle() const;
  QFont finePrint() const;
  QFont timestamp() const;
  QFont sectionLabel() const;
  QFont eyebrow() const;
  QFont subLabel() const;
  QFont badge() const;
  QFont tagSmall() const;

  // The display serif at a size and weight (no coverage check).
  Q_INVOKABLE QFont display(double size, int weight) const;
  // The display serif when it covers every character of `text`, else the
  // system serif for the whole text, never a per-glyph mix.
  Q_INVOKABLE QFont displayFor(double size, int weight, const QString& text) const;
  Q_INVOKABLE bool canDisplay(const QString& text) const;
  // The monospaced and default UI faces at a size (points) and weight.
  Q_INVOKABLE QFont label(double size, int weight) const;
  Q_INVOKABLE QFont ui(double size, int weight) const;
  // `font` with letter-spacing in points (the TYTracking values).
  Q_INVOKABLE QFont tracked(QFont font, double tracking) const;
};

class TYTrackingTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TYTracking)
  QML_SINGLETON

  Q_PROPERTY(double sectionLabel READ sectionLabel CONSTANT)
  Q_PROPERTY(double eyebrow READ eyebrow CONSTANT)
  Q_PROPERTY(double subLabel READ subLabel CONSTANT)
  Q_PROPERTY(double badge READ badge CONSTANT)
  Q_PROPERTY(double timestamp READ timestamp CONSTANT)
  Q_PROPERTY(double heroTitle READ heroTitle CONSTANT)
  Q_PROPERTY(double screenTitle READ screenTitle CONSTANT)
  Q_PROPERTY(double rowTitle READ rowTitle CONSTANT)

 public:
  using QObject::QObject;
  double sectionLabel() const { return TYTracking::sectionLabel; }
  double eyebrow() const { return TYTracking::eyebrow; }
  double subLabel() const { return TYTracking::subLabel; }
  double badge() const { return TYTracking::badge; }
  double timestamp() const { return TYTracking::timestamp; }
  double heroTitle() const { return TYTracking::heroTitle; }
  double screenTitle() const { return TYTracking::screenTitle; }
  double rowTitle() const { return TYTracking::rowTitle; }
};

class TYMetricTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TYMetric)
  QML_SINGLETON

  Q_PROPERTY(double rowGap READ rowGap CONSTANT)
  Q_PROPERTY(double rowPaddingV READ rowPaddingV CONSTANT)
  Q_PROPERTY(double sectionHeaderGap READ sectionHeaderGap CONSTANT)
  Q_PROPERTY(double sectionGap READ sectionGap CONSTANT)
  Q_PROPERTY(double paneTop READ paneTop CONSTANT)
  Q_PROPERTY(double paneSide READ paneSide CONSTANT)
  Q_PROPERTY(double paneBottom READ paneBottom CONSTANT)
  Q_PROPERTY(double columnGap READ columnGap CONSTANT)
  Q_PROPERTY(double radiusWave READ radiusWave CONSTANT)
  Q_PROPERTY(double radiusCheckbox READ radiusCheckbox CONSTANT)
  Q_PROPERTY(double radiusChip READ radiusChip CONSTANT)
  Q_PROPERTY(double radiusControl READ radiusControl CONSTANT)
  Q_PROPERTY(double radiusSegment READ radiusSegment CONSTANT)
  Q_PROPERTY(double radiusPanel READ radiusPanel CONSTANT)
  Q_PROPERTY(double radiusMenu READ radiusMenu CONSTANT)
  Q_PROPERTY(double menuBarBlur READ menuBarBlur CONSTANT)
  Q_PROPERTY(double radiusWindow READ radiusWindow CONSTANT)
  Q_PROPERTY(double radiusGroup READ radiusGroup CONSTANT)
  Q_PROPERTY(double radiusPill READ radiusPill CONSTANT)
  Q_PROPERTY(double windowWidth READ windowWidth CONSTANT)
  Q_PROPERTY(double windowMaxH READ windowMaxH CONSTANT)
  Q_PROPERTY(double menuBarHeight READ menuBarHeight CONSTANT)
  Q_PROPERTY(double titleBarHeight READ titleBarHeight CONSTANT)
  Q_PROPERTY(double sidebarWidth READ sidebarWidth CONSTANT)
  Q_PROPERTY(double listPeople READ listPeople CONSTANT)
  Q_PROPERTY(double listCalendar READ listCalendar CONSTANT)
  Q_PROPERTY(double listMeetings READ listMeetings CONSTANT)
  Q_PROPERTY(double listDictations READ listDictations CONSTANT)
  Q_PROPERTY(double listTranscripts READ listTranscripts CONSTANT)
  Q_PROPERTY(double selectionBarWidth READ selectionBarWidth CONSTANT)
  Q_PROPERTY(double selectionInset READ selectionInset CONSTANT)
  Q_PROPERTY(double notchBlur READ notchBlur CONSTANT)

 public:
  using QObject::QObject;
  double rowGap() const { return TYMetric::rowGap; }
  double rowPaddingV() const { return TYMetric::rowPaddingV; }
  double sectionHeaderGap() const { return TYMetric::sectionHeaderGap; }
  double sectionGap() const { return TYMetric::sectionGap; }
  double paneTop() const { return TYMetric::paneTop; }
  double paneSide() const { return TYMetric::paneSide; }
  double paneBottom() const { return TYMetric::paneBottom; }
  double columnGap() const { return TYMetric::columnGap; }
  double radiusWave() const { return TYMetric::radiusWave; }
  double radiusCheckbox() const { return TYMetric::radiusCheckbox; }
  double radiusChip() const { return TYMetric::radiusChip; }
  double radiusControl() const { return TYMetric::radiusControl; }
  double radiusSegment() const { return TYMetric::radiusSegment; }
  double radiusPanel() const { return TYMetric::radiusPanel; }
  double radiusMenu() const { return TYMetric::radiusMenu; }
  double menuBarBlur() const { return TYMetric::menuBarBlur; }
  double radiusWindow() const { return TYMetric::radiusWindow; }
  double radiusGroup() const { return TYMetric::radiusGroup; }
  double radiusPill() const { return TYMetric::radiusPill; }
  double windowWidth() const { return TYMetric::windowWidth; }
  double windowMaxH() const { return TYMetric::windowMaxH; }
  double menuBarHeight() const { return TYMetric::menuBarHeight; }
  double titleBarHeight() const { return TYMetric::titleBarHeight; }
  double sidebarWidth() const { return TYMetric::sidebarWidth; }
  double listPeople() const { return TYMetric::listPeople; }
  double listCalendar() const { return TYMetric::listCalendar; }
  double listMeetings() const { return TYMetric::listMeetings; }
  double listDictations() const { return TYMetric::listDictations; }
  double listTranscripts() const { return TYMetric::listTranscripts; }
  double selectionBarWidth() const { return TYMetric::selectionBarWidth; }
  double selectionInset() const { return TYMetric::selectionInset; }
  double notchBlur() const { return TYMetric::notchBlur; }
};

}  // namespace tessary::design
