#include "App/DesignSystem/DesignKitQml.h"

#include "App/DesignSystem/FontRegistry.h"

namespace tessary::design {

namespace {

QFont face(const char* family, double size, int weight) { return sizedFont(family, size, weight); }

QFont fromToken(const FontToken& token) {
  switch (token.face) {
    case Face::display:
      return face(kDisplayFamily.data(), token.size, static_cast<int>(token.weight));
    case Face::system:
      return face(kUiFamily, token.size, static_cast<int>(token.weight));
    case Face::monospaced:
      break;
  }
  return face(kMonospacedFamily, token.size, static_cast<int>(token.weight));
}

}  // namespace

QColor toQColor(const Rgba& rgba) {
  QColor color(rgba.r, rgba.g, rgba.b);
  color.setAlphaF(static_cast<float>(rgba.opacity));
  return color;
}

QFont TYFontTokens::heroTitle() const { return fromToken(TYFont::heroTitle); }
QFont TYFontTokens::screenTitleL() const { return fromToken(TYFont::screenTitleL); }
QFont TYFontTokens::screenTitle() const { return fromToken(TYFont::screenTitle); }
QFont TYFontTokens::paneTitle() const { return fromToken(TYFont::paneTitle); }
QFont TYFontTokens::notchAnswer() const { return fromToken(TYFont::notchAnswer); }
QFont TYFontTokens::statNumeral() const { return fromToken(TYFont::statNumeral); }
QFont TYFontTokens::chatBody() const { return fromToken(TYFont::chatBody); }
QFont TYFontTokens::summaryBody() const { return fromToken(TYFont::summaryBody); }
QFont TYFontTokens::bodyLarge() const { return fromToken(TYFont::bodyLarge); }
QFont TYFontTokens::rowTitle() const { return fromToken(TYFont::rowTitle); }
QFont TYFontTokens::rowTitleSel() const { return fromToken(TYFont::rowTitleSel); }
QFont TYFontTokens::body() const { return fromToken(TYFont::body); }
QFont TYFontTokens::sidebarItem() const { return fromToken(TYFont::sidebarItem); }
QFont TYFontTokens::sidebarItemSel() const { return fromToken(TYFont::sidebarItemSel); }
QFont TYFontTokens::dense() const { return fromToken(TYFont::dense); }
QFont TYFontTokens::button() const { return fromToken(TYFont::button); }
QFont TYFontTokens::control() const { return fromToken(TYFont::control); }
QFont TYFontTokens::rowSubtitle() const { return fromToken(TYFont::rowSubtitle); }
QFont TYFontTokens::finePrint() const { return fromToken(TYFont::finePrint); }
QFont TYFontTokens::timestamp() const { return fromToken(TYFont::timestamp); }
QFont TYFontTokens::sectionLabel() const { return fromToken(TYFont::sectionLabel); }
QFont TYFontTokens::eyebrow() const { return fromToken(TYFont::eyebrow); }
QFont TYFontTokens::subLabel() const { return fromToken(TYFont::subLabel); }
QFont TYFontTokens::badge() const { return fromToken(TYFont::badge); }
QFont TYFontTokens::tagSmall() const { return fromToken(TYFont::tagSmall); }

QFont TYFontTokens::display(double size, int weight) const { return face(kDisplayFamily.data(), size, weight); }

bool TYFontTokens::canDisplay(const QString& text) const {
  registerBundledFonts();
  return familyCanDisplay(QString::fromUtf8(kDisplayFamily.data(), kDisplayFamily.size()), text);
}

QFont TYFontTokens::displayFor(double size, int weight, const QString& text) const {
  return canDisplay(text) ? display(size, weight) : face(kFallbackSerif, size, weight);
}

QFont TYFontTokens::label(double size, int weight) const { return face(kMonospacedFamily, size, weight); }

QFont TYFontTokens::ui(double size, int weight) const { return face(kUiFamily, size, weight); }

QFont TYFontTokens::tracked(QFont font, double tracking) const {
  font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

}  // namespace tessary::design
