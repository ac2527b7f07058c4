// The design kit's tokens: the named colours, type styles, letter-spacing,
// sizes, radii and shadows of the main window and every screen. Dark only:
// near-black warm greys, a ramp of warm off-whites, one amber accent. Plain
// constants without Qt, so rules and tests read them anywhere; Qt turns them
// into QColor and QFont values in DesignKitQml.h.
#pragma once

#include <string_view>

namespace tessary::design {

// An sRGB colour, channels out of 255, with its opacity.
struct Rgba {
  int r = 0;
  int g = 0;
  int b = 0;
  double opacity = 1;
  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

namespace TYColor {
inline constexpr Rgba desktopBase{23, 23, 23, 1};
inline constexpr Rgba windowBg{35, 35, 35, 1};
inline constexpr Rgba titleBarBg{30, 30, 30, 1};
inline constexpr Rgba fieldBg{42, 40, 39, 1};
inline constexpr Rgba buttonHoverBg{44, 44, 52, 1};
inline constexpr Rgba menuBarBg{18, 18, 18, 0.74};
inline constexpr Rgba notchBg{30, 29, 28, 0.9};
inline constexpr Rgba overlayHover{255, 255, 255, 0.07};
inline constexpr Rgba overlayHover2{255, 255, 255, 0.09};
inline constexpr Rgba overlayActive{255, 255, 255, 0.11};
inline constexpr Rgba wallpaperWarm{43, 37, 25, 1};
inline constexpr Rgba wallpaperCool{27, 32, 40, 1};
inline constexpr Rgba wallpaperTop{28, 27, 25, 1};
inline constexpr Rgba wallpaperMid{20, 20, 19, 1};
inline constexpr Rgba wallpaperBottom{14, 14, 13, 1};
inline constexpr Rgba textPrimary{242, 239, 233, 1};
inline constexpr Rgba textBright{228, 225, 217, 1};
inline constexpr Rgba textStrong{221, 218, 210, 1};
inline constexpr Rgba textSecondary{203, 200, 192, 1};
inline constexpr Rgba textMuted{192, 189, 181, 1};
inline constexpr Rgba textMuted2{181, 178, 170, 1};
inline constexpr Rgba textMuted3{176, 173, 165, 1};
inline constexpr Rgba textTertiary{165, 162, 154, 1};
inline constexpr Rgba textQuaternary{148, 145, 137, 1};
inline constexpr Rgba textFaint{144, 141, 136, 1};
inline constexpr Rgba textFaint2{133, 130, 125, 1};
inline constexpr Rgba textFaint3{117, 114, 105, 1};
inline constexpr Rgba textDim{110, 107, 103, 1};
inline constexpr Rgba textDim2{95, 92, 88, 1};
inline constexpr Rgba textDim3{86, 83, 79, 1};
inline constexpr Rgba textDisabled{84, 81, 78, 1};
inline constexpr Rgba textOnAccent{22, 19, 15, 1};
inline constexpr Rgba ruleHairline{46, 44, 42, 1};
inline constexpr Rgba rulePanel{52, 51, 49, 1};
inline constexpr Rgba ruleBorder{58, 55, 52, 1};
inline constexpr Rgba ruleStrong{69, 66, 63, 1};
inline constexpr Rgba ruleStrong2{74, 71, 68, 1};
inline constexpr Rgba ruleEmphasis{78, 75, 72, 1};
inline constexpr Rgba accent{217, 164, 65, 1};
inline constexpr Rgba accentHover{224, 180, 92, 1};
inline constexpr Rgba accentBright{239, 194, 110, 1};
inline constexpr Rgba onAccent = textOnAccent;
}  // namespace TYColor

enum class Face { display, system, monospaced };
enum class Weight { regular = 400, medium = 500, semibold = 600, bold = 700 };

struct FontToken {
  Face face;
  double size;  // points
  Weight weight;
};

// The display serif kept among the application's own font files.
inline constexpr std::string_view kDisplayFamily = "Newsreader";

namespace TYFont {
inline constexpr FontToken heroTitle{Face::display, 48, Weight::medium};
inline constexpr FontToken screenTitleL{Face::display, 45, Weight::medium};
inline constexpr FontToken screenTitle{Face::display, 38, Weight::medium};
inline constexpr FontToken paneTitle{Face::display, 34, Weight::medium};
inline constexpr FontToken notchAnswer{Face::display, 30, Weight::medium};
inline constexpr FontToken statNumeral{Face::display, 29, Weight::medium};
inline constexpr FontToken chatBody{Face::system, 17, Weight::regular};
inline constexpr FontToken summaryBody{Face::system, 16, Weight::regular};
inline constexpr FontToken bodyLarge{Face::system, 15, Weight::regular};
inline constexpr FontToken rowTitle{Face::system, 14.5, Weight::semibold};
inline constexpr FontToken rowTitleSel{Face::system, 14.5, Weight::bold};
inline constexpr FontToken body{Face::system, 14, Weight::regular};
inline constexpr FontToken sidebarItem{Face::system, 13.5, Weight::medium};
inline constexpr FontToken sidebarItemSel{Face::system, 13.5, Weight::semibold};
inline constexpr FontToken dense{Face::system, 13, Weight::regular};
inline constexpr FontToken button{Face::system, 12.5, Weight::bold};
inline constexpr FontToken control{Face::system, 12, Weight::semibold};
inline constexpr FontToken rowSubtitle{Face::system, 11.5, Weight::regular};
inline constexpr FontToken finePrint{Face::system, 11, Weight::regular};
inline constexpr FontToken timestamp{Face::monospaced, 10, Weight::regular};
inline constexpr FontToken sectionLabel{Face::monospaced, 9.5, Weight::bold};
inline constexpr FontToken eyebrow{Face::monospaced, 9.5, Weight::bold};
inline constexpr FontToken subLabel{Face::monospaced, 9, Weight::bold};
inline constexpr FontToken badge{Face::monospaced, 8.5, Weight::bold};
inline constexpr FontToken tagSmall{Face::monospaced, 8, Weight::bold};
}  // namespace TYFont

// Letter-spacing in points: a fraction of an em of the type token of the same name.
namespace TYTracking {
inline constexpr double sectionLabel = 0.18 * TYFont::sectionLabel.size;
inline constexpr double eyebrow = 0.2 * TYFont::eyebrow.size;
inline constexpr double subLabel = 0.14 * TYFont::subLabel.size;
inline constexpr double badge = 0.13 * TYFont::badge.size;
inline constexpr double timestamp = 0.1 * TYFont::timestamp.size;
inline constexpr double heroTitle = -0.018 * TYFont::heroTitle.size;
inline constexpr double screenTitle = -0.018 * TYFont::screenTitle.size;
inline constexpr double rowTitle = -0.01 * TYFont::rowTitle.size;
}  // namespace TYTracking

namespace TYMetric {
inline constexpr double rowGap = 12;
inline constexpr double rowPaddingV = 14;
inline constexpr double sectionHeaderGap = 10;
inline constexpr double sectionGap = 36;
inline constexpr double paneTop = 32;
inline constexpr double paneSide = 38;
inline constexpr double paneBottom = 42;
inline constexpr double columnGap = 48;
inline constexpr double radiusWave = 2;
inline constexpr double radiusCheckbox = 4;
inline constexpr double radiusChip = 5;
inline constexpr double radiusControl = 6;
inline constexpr double radiusSegment = 7;
inline constexpr double radiusPanel = 8;
inline constexpr double radiusMenu = 9;
inline constexpr double menuBarBlur = 22;
inline constexpr double radiusWindow = 11;
inline constexpr double radiusGroup = 12;
inline constexpr double radiusPill = 20;
inline constexpr double windowWidth = 1180;
inline constexpr double windowMaxH = 800;
inline constexpr double menuBarHeight = 28;
inline constexpr double titleBarHeight = 44;
inline constexpr double sidebarWidth = 208;
inline constexpr double listPeople = 274;
inline constexpr double listCalendar = 290;
inline constexpr double listMeetings = 290;
inline constexpr double listDictations = 300;
inline constexpr double listTranscripts = 300;
inline constexpr double selectionBarWidth = 2;
inline constexpr double selectionInset = 10;
inline constexpr double notchBlur = 30;
}  // namespace TYMetric

struct TYShadow {
  Rgba color;
  double radius;
  double y;  // positive moves the shadow down

  static constexpr TYShadow window() { return {{0, 0, 0, 0.62}, 45, 40}; }
  static constexpr TYShadow menu() { return {{0, 0, 0, 0.58}, 20, 18}; }
  static constexpr TYShadow notch() { return {{0, 0, 0, 0.68}, 30, 24}; }
};

}  // namespace tessary::design
