// The design-system module's two token sets: `DS`, which leans on the
// desktop's own palette, and `Theme`, the dark glass-like palette of the
// redesigned window with its severity pairs and 27 type styles. A separate
// vocabulary from the design kit (DesignKit.h). Qt-free constants; QML reads
// them through ThemeQml.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "App/DesignSystem/Tokens/DesignKit.h"

namespace tessary::design {

// An sRGB colour from 0xRRGGBB (the top byte is ignored) and an opacity.
constexpr Rgba colorFromHex(std::uint32_t hex, double opacity) {
  return {static_cast<int>((hex >> 16) & 0xFF), static_cast<int>((hex >> 8) & 0xFF), static_cast<int>(hex & 0xFF), opacity};
}

// A colour whose three channels are the fraction `g`, with its opacity; kept
// exact rather than rounded to 255ths.
struct Grey {
  double g;
  double opacity;
  friend constexpr bool operator==(const Grey&, const Grey&) = default;
};

namespace DS {
namespace Spacing {
inline constexpr double xs = 4;
inline constexpr double s = 8;
inline constexpr double m = 12;
inline constexpr double l = 16;
inline constexpr double xl = 24;
inline constexpr double xxl = 32;
}  // namespace Spacing
namespace Radius {
inline constexpr double container = 14;
inline constexpr double control = 7;
inline constexpr double pill = 999;
}  // namespace Radius

// The desktop palette's roles that `DS.ColorToken` leans on.
enum class SystemColor { label, secondaryLabel, windowBackground, controlBackground, separator };
namespace ColorToken {
inline constexpr SystemColor label = SystemColor::label;
inline constexpr SystemColor secondaryLabel = SystemColor::secondaryLabel;
inline constexpr SystemColor windowBackground = SystemColor::windowBackground;
inline constexpr SystemColor controlBackground = SystemColor::controlBackground;
inline constexpr SystemColor separator = SystemColor::separator;
inline constexpr SystemColor brandInk = SystemColor::label;
// 0.91, 0.64, 0.09 as fractions (about 232, 163, 23).
inline constexpr double signalListening[3] = {0.91, 0.64, 0.09};
// The standard red of the desktop toolkit's palette of named colours.
inline constexpr Rgba signalRecording{255, 59, 48, 1};
}  // namespace ColorToken

struct TypeToken {
  double size;
  std::optional<Weight> weight;  // none: the toolkit's default
  bool monospaced;
};
namespace FontToken {
inline constexpr TypeToken largeTitle{22, Weight::semibold, false};
inline constexpr TypeToken title{17, Weight::semibold, false};
inline constexpr TypeToken headline{13, Weight::semibold, false};
inline constexpr TypeToken body{13, std::nullopt, false};
inline constexpr TypeToken reading{15, std::nullopt, false};
inline constexpr TypeToken caption{11, std::nullopt, false};
inline constexpr TypeToken mono{12, std::nullopt, true};
}  // namespace FontToken
}  // namespace DS

namespace Theme {
namespace Space {
inline constexpr double xxs = 2;
inline constexpr double xs = 4;
inline constexpr double s = 6;
inline constexpr double sm = 8;
inline constexpr double md = 10;
inline constexpr double base = 12;
inline constexpr double lg = 14;
inline constexpr double xl = 16;
inline constexpr double xxl = 18;
inline constexpr double h = 22;
inline constexpr double hh = 26;
inline constexpr double content = 28;
}  // namespace Space
namespace Radius {
inline constexpr double window = 13;
inline constexpr double cardLg = 16;
inline constexpr double card = 13;
inline constexpr double commit = 11;
inline constexpr double tile = 9;
inline constexpr double control = 7;
inline constexpr double icon = 6;
inline constexpr double chip = 5;
}  // namespace Radius

// A Theme colour: an sRGB colour, or a grey given as a fraction.
struct Colour {
  Rgba rgba;
  std::optional<Grey> grey;
  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};
constexpr Colour rgb(int r, int g, int b, double opacity) { return {{r, g, b, opacity}, std::nullopt}; }
constexpr Colour white(double opacity) { return {{255, 255, 255, opacity}, std::nullopt}; }
constexpr Colour grey(double g, double opacity) { return {{0, 0, 0, opacity}, Grey{g, opacity}}; }

namespace Col {
inline constexpr Colour bg = rgb(7, 7, 11, 1);
inline constexpr Colour window = grey(0.09, 0.62);
inline constexpr Colour sidebar = grey(0.14, 0.34);
inline constexpr Colour content = grey(0.08, 0.82);
inline constexpr Colour card = white(0.025);
inline constexpr Colour cardInner = white(0.02);
inline constexpr Colour chip = white(0.06);
inline constexpr Colour field = white(0.07);
inline constexpr Colour navSelected = white(0.10);
inline constexpr Colour navHover = white(0.05);
inline constexpr Colour border = white(0.08);
inline constexpr Colour borderStrong = white(0.14);
inline constexpr Colour hairline = white(0.07);
inline constexpr Colour hairlineFaint = white(0.05);
inline constexpr Colour accent = rgb(10, 132, 255, 1);
inline constexpr Colour accentHover = rgb(51, 152, 255, 1);
inline constexpr Colour blueBright = rgb(127, 178, 255, 1);
inline constexpr Colour blueLabel = rgb(156, 192, 255, 1);
inline constexpr Colour red = rgb(255, 69, 58, 1);
inline constexpr Colour redFg = rgb(255, 128, 121, 1);
inline constexpr Colour redDigest = rgb(255, 107, 97, 1);
inline constexpr Colour green = rgb(48, 209, 88, 1);
inline constexpr Colour greenFg = rgb(91, 217, 122, 1);
inline constexpr Colour amber = rgb(255, 159, 10, 1);
inline constexpr Colour amberFg = rgb(255, 184, 74, 1);
inline constexpr Colour purple = rgb(191, 90, 242, 1);
inline constexpr Colour text = white(0.95);
inline constexpr Colour textBody = white(0.90);
inline constexpr Colour textSecondary = white(0.88);
inline constexpr Colour textRelation = white(0.82);
inline constexpr Colour textTertiary = white(0.70);
inline constexpr Colour textMuted = white(0.60);
inline constexpr Colour textSubtle = white(0.50);
inline constexpr Colour textFaint = white(0.45);
inline constexpr Colour textGhost = white(0.40);
inline constexpr Colour textLabel = white(0.32);
inline constexpr Colour countBadge = white(0.35);
inline constexpr Colour tlRed = rgb(255, 95, 87, 1);
inline constexpr Colour tlYellow = rgb(254, 188, 46, 1);
inline constexpr Colour tlGreen = rgb(40, 200, 64, 1);
}  // namespace Col

struct SeverityPair {
  Colour fg;
  Colour bg;
  friend constexpr bool operator==(const SeverityPair&, const SeverityPair&) = default;
};
namespace Sev {
inline constexpr SeverityPair overdue{Col::redFg, rgb(255, 69, 58, 0.16)};
inline constexpr SeverityPair today{Col::amberFg, rgb(255, 159, 10, 0.16)};
inline constexpr SeverityPair soon{rgb(95, 168, 255, 1), rgb(10, 132, 255, 0.16)};
inline constexpr SeverityPair plain{white(0.55), white(0.08)};
inline constexpr SeverityPair ok{Col::greenFg, rgb(48, 209, 88, 0.16)};

// The pair for a due-state word: lower-cased, not trimmed.
SeverityPair pair(std::string_view dueState);
// The status dot's colour for a due-state word.
Colour dot(std::string_view dueState);
}  // namespace Sev

struct TS {
  double size;
  Weight weight;
  double tracking;  // points; negative tightens
};
namespace Styles {
inline constexpr TS pageTitle{24, Weight::bold, -0.7};
inline constexpr TS heroDigest{22, Weight::semibold, -0.2};
inline constexpr TS profileName{22, Weight::bold, -0.45};
inline constexpr TS sectionTitle{19, Weight::bold, -0.4};
inline constexpr TS statNumber{30, Weight::bold, -0.9};
inline constexpr TS statValue{15, Weight::bold, 0};
inline constexpr TS navItem{13.5, Weight::medium, 0};
inline constexpr TS cardTitle{13.5, Weight::semibold, 0};
inline constexpr TS colHeader{13.5, Weight::bold, 0};
inline constexpr TS relation{13.5, Weight::regular, 0};
inline constexpr TS body{13, Weight::regular, 0};
inline constexpr TS rowTitle{13, Weight::semibold, 0};
inline constexpr TS menubar{13, Weight::regular, 0};
inline constexpr TS subtitle{12.5, Weight::regular, 0};
inline constexpr TS button{12.5, Weight::semibold, 0};
inline constexpr TS userName{12, Weight::semibold, 0};
inline constexpr TS sectionLabel{12, Weight::bold, 0.5};
inline constexpr TS timeLabel{12, Weight::semibold, 0};
inline constexpr TS statLabel{11.5, Weight::semibold, 0};
inline constexpr TS digestLabel{11.5, Weight::bold, 0.7};
inline constexpr TS caption{11, Weight::regular, 0};
inline constexpr TS groupLabel{11, Weight::bold, 0.7};
inline constexpr TS countBadge{11, Weight::medium, 0};
inline constexpr TS pill{10.5, Weight::semibold, 0};
inline constexpr TS meta{10.5, Weight::regular, 0};
inline constexpr TS tag{10, Weight::semibold, 0};
inline constexpr TS badge{9, Weight::bold, 0.2};
}  // namespace Styles
}  // namespace Theme

}  // namespace tessary::design
