// The design-system module's tokens for QML: `ThemeCol.amberFg`,
// `ThemeSpace.md`, `ThemeRadius.card`, `ThemeStyle.pageTitle` (a font with its
// tracking; `ThemeStyle.mono(style)` keeps digits of equal width),
// `ThemeSev.pair(word)`, and `DS`. Values come from Tokens/ThemeTokens.h.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "App/DesignSystem/Tokens/ThemeTokens.h"

namespace tessary::design {

QColor toQColor(const Rgba& rgba);  // DesignKitQml.cpp
QColor toQColor(const Theme::Colour& colour);
QFont themeFont(const Theme::TS& style);

class ThemeColTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ThemeCol)
  QML_SINGLETON

  Q_PROPERTY(QColor bg READ bg CONSTANT)
  Q_PROPERTY(QColor window READ window CONSTANT)
  Q_PROPERTY(QColor sidebar READ sidebar CONSTANT)
  Q_PROPERTY(QColor content READ content CONSTANT)
  Q_PROPERTY(QColor card READ card CONSTANT)
  Q_PROPERTY(QColor cardInner READ cardInner CONSTANT)
  Q_PROPERTY(QColor chip READ chip CONSTANT)
  Q_PROPERTY(QColor field READ field CONSTANT)
  Q_PROPERTY(QColor navSelected READ navSelected CONSTANT)
  Q_PROPERTY(QColor navHover READ navHover CONSTANT)
  Q_PROPERTY(QColor border READ border CONSTANT)
  Q_PROPERTY(QColor borderStrong READ borderStrong CONSTANT)
  Q_PROPERTY(QColor hairline READ hairline CONSTANT)
  Q_PROPERTY(QColor hairlineFaint READ hairlineFaint CONSTANT)
  Q_PROPERTY(QColor accent READ accent CONSTANT)
  Q_PROPERTY(QColor accentHover READ accentHover CONSTANT)
  Q_PROPERTY(QColor blueBright READ blueBright CONSTANT)
  Q_PROPERTY(QColor blueLabel READ blueLabel CONSTANT)
  Q_PROPERTY(QColor red READ red CONSTANT)
  Q_PROPERTY(QColor redFg READ redFg CONSTANT)
  Q_PROPERTY(QColor redDigest READ redDigest CONSTANT)
  Q_PROPERTY(QColor green READ green CONSTANT)
  Q_PROPERTY(QColor greenFg READ greenFg CONSTANT)
  Q_PROPERTY(QColor amber READ amber CONSTANT)
  Q_PROPERTY(QColor amberFg READ amberFg CONSTANT)
  Q_PROPERTY(QColor purple READ purple CONSTANT)
  Q_PROPERTY(QColor text READ text CONSTANT)
  Q_PROPERTY(QColor textBody READ textBody CONSTANT)
  Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
  Q_PROPERTY(QColor textRelation READ textRelation CONSTANT)
  Q_PROPERTY(QColor textTertiary READ textTertiary CONSTANT)
  Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
  Q_PROPERTY(QColor textSubtle READ textSubtle CONSTANT)
  Q_PROPERTY(QColor textFaint READ textFaint CONSTANT)
  Q_PROPERTY(QColor textGhost READ textGhost CONSTANT)
  Q_PROPERTY(QColor textLabel READ textLabel CONSTANT)
  Q_PROPERTY(QColor countBadge READ countBadge CONSTANT)
  Q_PROPERTY(QColor tlRed READ tlRed CONSTANT)
  Q_PROPERTY(QColor tlYellow READ tlYellow CONSTANT)
  Q_PROPERTY(QColor tlGreen READ tlGreen CONSTANT)

 public:
  using QObject::QObject;
  QColor bg() const { return toQColor(Theme::Col::bg); }
  QColor window() const { return toQColor(Theme::Col::window); }
  QColor sidebar() const { return toQColor(Theme::Col::sidebar); }
  QColor content() const { return toQColor(Theme::Col::content); }
  QColor card() const { return toQColor(Theme::Col::card); }
  QColor cardInner() const { return toQColor(Theme::Col::cardInner); }
  QColor chip() const { return toQColor(Theme::Col::chip); }
  QColor field() const { return toQColor(Theme::Col::field); }
  QColor navSelected() const { return toQColor(Theme::Col::navSelected); }
  QColor navHover() const { return toQColor(Theme::Col::navHover); }
  QColor border() const { return toQColor(Theme::Col::border); }
  QColor borderStrong() const { return toQColor(Theme::Col::borderStrong); }
  QColor hairline() const { return toQColor(Theme::Col::hairline); }
  QColor hairlineFaint() const { return toQColor(Theme::Col::hairlineFaint); }
  QColor accent() const { return toQColor(Theme::Col::accent); }
  QColor accentHover() const { return toQColor(Theme::Col::accentHover); }
  QColor blueBright() const { return toQColor(Theme::Col::blueBright); }
  QColor blueLabel() const { return toQColor(Theme::Col::blueLabel); }
  QColor red() const { return toQColor(Theme::Col::red); }
  QColor redFg() const { return toQColor(Theme::Col::redFg); }
  QColor redDigest() const { return toQColor(Theme::Col::redDigest); }
  QColor green() const { return toQColor(Theme::Col::green); }
  QColor greenFg() const { return toQColor(Theme::Col::greenFg); }
  QColor amber() const { return toQColor(Theme::Col::amber); }
  QColor amberFg() const { return toQColor(Theme::Col::amberFg); }
  QColor purple() const { return toQColor(Theme::Col::purple); }
  QColor text() const { return toQColor(Theme::Col::text); }
  QColor textBody() const { return toQColor(Theme::Col::textBody); }
  QColor textSecondary() const { return toQColor(Theme::Col::textSecondary); }
  QColor textRelation() const { return toQColor(Theme::Col::textRelation); }
  QColor textTertiary() const { return toQColor(Theme::Col::textTertiary); }
  QColor textMuted() const { return toQColor(Theme::Col::textMuted); }
  QColor textSubtle() const { return toQColor(Theme::Col::textSubtle); }
  QColor textFaint() const { return toQColor(Theme::Col::textFaint); }
  QColor textGhost() const { return toQColor(Theme::Col::textGhost); }
  QColor textLabel() const { return toQColor(Theme::Col::textLabel); }
  QColor countBadge() const { return toQColor(Theme::Col::countBadge); }
  QColor tlRed() const { return toQColor(Theme::Col::tlRed); }
  QColor tlYellow() const { return toQColor(Theme::Col::tlYellow); }
  QColor tlGreen() const { return toQColor(Theme::Col::tlGreen); }
};

class ThemeSpaceTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ThemeSpace)
  QML_SINGLETON

  Q_PROPERTY(double xxs READ xxs CONSTANT)
  Q_PROPERTY(double xs READ xs CONSTANT)
  Q_PROPERTY(double s READ s CONSTANT)
  Q_PROPERTY(double sm READ sm CONSTANT)
  Q_PROPERTY(double md READ md CONSTANT)
  Q_PROPERTY(double base READ base CONSTANT)
  Q_PROPERTY(double lg READ lg CONSTANT)
  Q_PROPERTY(double xl READ xl CONSTANT)
  Q_PROPERTY(double xxl READ xxl CONSTANT)
  Q_PROPERTY(double h READ h CONSTANT)
  Q_PROPERTY(double hh READ hh CONSTANT)
  Q_PROPERTY(double content READ content CONSTANT)

 public:
  using QObject::QObject;
  double xxs() const { return Theme::Space::xxs; }
  double xs() const { return Theme::Space::xs; }
  double s() const { return Theme::Space::s; }
  double sm() const { return Theme::Space::sm; }
  double md() const { return Theme::Space::md; }
  double base() const { return Theme::Space::base; }
  double lg() const { return Theme::Space::lg; }
  double xl() const { return Theme::Space::xl; }
  double xxl() const { return Theme::Space::xxl; }
  double h() const { return Theme::Space::h; }
  double hh() const { return Theme::Space::hh; }
  double content() const { return Theme::Space::content; }
};

class ThemeRadiusTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ThemeRadius)
  QML_SINGLETON

  Q_PROPERTY(double window READ window CONSTANT)
  Q_PROPERTY(double cardLg READ cardLg CONSTANT)
  Q_PROPERTY(double card READ card CONSTANT)
  Q_PROPERTY(double commit READ commit CONSTANT)
  Q_PROPERTY(double tile READ tile CONSTANT)
  Q_PROPERTY(double control READ control CONSTANT)
  Q_PROPERTY(double icon READ icon CONSTANT)
  Q_PROPERTY(double chip READ chip CONSTANT)

 public:
  using QObject::QObject;
  double window() const { return Theme::Radius::window; }
  double cardLg() const { return Theme::Radius::cardLg; }
  double card() const { return Theme::Radius::card; }
  double commit() const { return Theme::Radius::commit; }
  double tile() const { return Theme::Radius::tile; }
  double control() const { return Theme::Radius::control; }
  double icon() const { return Theme::Radius::icon; }
  double chip() const { return Theme::Radius::chip; }
};

class ThemeStyleTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ThemeStyle)
  QML_SINGLETON

  Q_PROPERTY(QFont pageTitle READ pageTitle CONSTANT)
  Q_PROPERTY(QFont heroDigest READ heroDigest CONSTANT)
  Q_PROPERTY(QFont profileName READ profileName CONSTANT)
  Q_PROPERTY(QFont sectionTitle READ sectionTitle CONSTANT)
  Q_PROPERTY(QFont statNumber READ statNumber CONSTANT)
  Q_PROPERTY(QFont statValue READ statValue CONSTANT)
  Q_PROPERTY(QFont navItem READ navItem CONSTANT)
  Q_PROPERTY(QFont cardTitle READ cardTitle CONSTANT)
  Q_PROPERTY(QFont colHeader READ colHeader CONSTANT)
  Q_PROPERTY(QFont relation READ relation CONSTANT)
  Q_PROPERTY(QFont body READ body CONSTANT)
  Q_PROPERTY(QFont rowTitle READ rowTitle CONSTANT)
  Q_PROPERTY(QFont menubar READ menubar CONSTANT)
  Q_PROPERTY(QFont subtitle READ subtitle CONSTANT)
  Q_PROPERTY(QFont button READ button CONSTANT)
  Q_PROPERTY(QFont userName READ userName CONSTANT)
  Q_PROPERTY(QFont sectionLabel READ sectionLabel CONSTANT)
  Q_PROPERTY(QFont timeLabel READ timeLabel CONSTANT)
  Q_PROPERTY(QFont statLabel READ statLabel CONSTANT)
  Q_PROPERTY(QFont digestLabel READ digestLabel CONSTANT)
  Q_PROPERTY(QFont caption READ caption CONSTANT)
  Q_PROPERTY(QFont groupLabel READ groupLabel CONSTANT)
  Q_PROPERTY(QFont countBadge READ countBadge CONSTANT)
  Q_PROPERTY(QFont pill READ pill CONSTANT)
  Q_PROPERTY(QFont meta READ meta CONSTANT)
  Q_PROPERTY(QFont tag READ tag CONSTANT)
  Q_PROPERTY(QFont badge READ badge CONSTANT)

 public:
  using QObject::QObject;
  QFont pageTitle() const { return themeFont(Theme::Styles::pageTitle); }
  QFont heroDigest() const { return themeFont(Theme::Styles::heroDigest); }
  QFont profileName() const { return themeFont(Theme::Styles::profileName); }
  QFont sectionTitle() const { return themeFont(Theme::Styles::sectionTitle); }
  QFont statNumber() const { return themeFont(Theme::Styles::statNumber); }
  QFont statValue() const { return themeFont(Theme::Styles::statValue); }
  QFont navItem() const { return themeFont(Theme::Styles::navItem); }
  QFont cardTitle() const { return themeFont(Theme::Styles::cardTitle); }
  QFont colHeader() const { return themeFont(Theme::Styles::colHeader); }
  QFont relation() const { return themeFont(Theme::Styles::relation); }
  QFont body() const { return themeFont(Theme::Styles::body); }
  QFont rowTitle() const { return themeFont(Theme::Styles::rowTitle); }
  QFont menubar() const { return themeFont(Theme::Styles::menubar); }
  QFont subtitle() const { return themeFont(Theme::Styles::subtitle); }
  QFont button() const { return themeFont(Theme::Styles::button); }
  QFont userName() const { return themeFont(Theme::Styles::userName); }
  QFont sectionLabel() const { return themeFont(Theme::Styles::sectionLabel); }
  QFont timeLabel() const { return themeFont(Theme::Styles::timeLabel); }
  QFont statLabel() const { return themeFont(Theme::Styles::statLabel); }
  QFont digestLabel() const { return themeFont(Theme::Styles::digestLabel); }
  QFont caption() const { return themeFont(Theme::Styles::caption); }
  QFont groupLabel() const { return themeFont(Theme::Styles::groupLabel); }
  QFont countBadge() const { return themeFont(Theme::Styles::countBadge); }
  QFont pill() const { return themeFont(Theme::Styles::pill); }
  QFont meta() const { return themeFont(Theme::Styles::meta); }
  QFont tag() const { return themeFont(Theme::Styles::tag); }
  QFont badge() const { return themeFont(Theme::Styles::badge); }
  // The style with digits of equal width. The UI face (DejaVu Sans) has
  // tabular digits already, so the font is returned as it is.
  Q_INVOKABLE QFont mono(const QFont& style) const { return style; }
};

class ThemeSevTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ThemeSev)
  QML_SINGLETON

 public:
  using QObject::QObject;
  // {fg, bg} for a due-state word.
  Q_INVOKABLE QVariantMap pair(const QString& dueState) const;
  Q_INVOKABLE QColor dot(const QString& dueState) const;
};

class DSTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(DS)
  QML_SINGLETON

  Q_PROPERTY(double spacingXS READ spacingXS CONSTANT)
  Q_PROPERTY(double spacingS READ spacingS CONSTANT)
  Q_PROPERTY(double spacingM READ spacingM CONSTANT)
  Q_PROPERTY(double spacingL READ spacingL CONSTANT)
  Q_PROPERTY(double spacingXL READ spacingXL CONSTANT)
  Q_PROPERTY(double spacingXXL READ spacingXXL CONSTANT)
  Q_PROPERTY(double radiusContainer READ radiusContainer CONSTANT)
  Q_PROPERTY(double radiusControl READ radiusControl CONSTANT)
  Q_PROPERTY(double radiusPill READ radiusPill CONSTANT)
  Q_PROPERTY(QColor label READ label CONSTANT)
  Q_PROPERTY(QColor secondaryLabel READ secondaryLabel CONSTANT)
  Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
  Q_PROPERTY(QColor controlBackground READ controlBackground CONSTANT)
  Q_PROPERTY(QColor separator READ separator CONSTANT)
  Q_PROPERTY(QColor brandInk READ brandInk CONSTANT)
  Q_PROPERTY(QColor signalListening READ signalListening CONSTANT)
  Q_PROPERTY(QColor signalRecording READ signalRecording CONSTANT)
  Q_PROPERTY(QFont largeTitleFont READ largeTitleFont CONSTANT)
  Q_PROPERTY(QFont titleFont READ titleFont CONSTANT)
  Q_PROPERTY(QFont headlineFont READ headlineFont CONSTANT)
  Q_PROPERTY(QFont bodyFont READ bodyFont CONSTANT)
  Q_PROPERTY(QFont readingFont READ readingFont CONSTANT)
  Q_PROPERTY(QFont captionFont READ captionFont CONSTANT)
  Q_PROPERTY(QFont monoFont READ monoFont CONSTANT)

 public:
  using QObject::QObject;
  double spacingXS() const { return DS::Spacing::xs; }
  double spacingS() const { return DS::Spacing::s; }
  double spacingM() const { return DS::Spacing::m; }
  double spacingL() const { return DS::Spacing::l; }
  double spacingXL() const { return DS::Spacing::xl; }
  double spacingXXL() const { return DS::Spacing::xxl; }
  double radiusContainer() const { return DS::Radius::container; }
  double radiusControl() const { return DS::Radius::control; }
  double radiusPill() const { return DS::Radius::pill; }
  QColor label() const { return systemColor(DS::ColorToken::label); }
  QColor secondaryLabel() const { return systemColor(DS::ColorToken::secondaryLabel); }
  QColor windowBackground() const { return systemColor(DS::ColorToken::windowBackground); }
  QColor controlBackground() const { return systemColor(DS::ColorToken::controlBackground); }
  QColor separator() const { return systemColor(DS::ColorToken::separator); }
  QColor brandInk() const { return systemColor(DS::ColorToken::brandInk); }
  QColor signalListening() const;
  QColor signalRecording() const { return toQColor(DS::ColorToken::signalRecording); }
  QFont largeTitleFont() const { return dsFont(DS::FontToken::largeTitle); }
  QFont titleFont() const { return dsFont(DS::FontToken::title); }
  QFont headlineFont() const { return dsFont(DS::FontToken::headline); }
  QFont bodyFont() const { return dsFont(DS::FontToken::body); }
  QFont readingFont() const { return dsFont(DS::FontToken::reading); }
  QFont captionFont() const { return dsFont(DS::FontToken::caption); }
  QFont monoFont() const { return dsFont(DS::FontToken::mono); }

 private:
  static QColor systemColor(DS::SystemColor role);
  static QFont dsFont(const DS::TypeToken& token);
};

}  // namespace tessary::design
