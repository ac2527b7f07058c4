#include "App/DesignSystem/ThemeQml.h"

#include <QGuiApplication>
#include <QPalette>

#include "App/DesignSystem/DesignKitQml.h"
#include "App/DesignSystem/FontRegistry.h"

namespace tessary::design {

namespace {

QFont uiFont(const char* family, double size, std::optional<Weight> weight) {
  return sizedFont(family, size, weight ? std::optional<int>(static_cast<int>(*weight)) : std::nullopt);
}

}  // namespace

QColor toQColor(const Theme::Colour& colour) {
  if (colour.grey) {
    QColor grey = QColor::fromRgbF(static_cast<float>(colour.grey->g), static_cast<float>(colour.grey->g),
                                   static_cast<float>(colour.grey->g));
    grey.setAlphaF(static_cast<float>(colour.grey->opacity));
    return grey;
  }
  return toQColor(colour.rgba);
}

QFont themeFont(const Theme::TS& style) {
  QFont font = uiFont(kUiFamily, style.size, style.weight);
  font.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
  return font;
}

QVariantMap ThemeSevTokens::pair(const QString& dueState) const {
  const Theme::SeverityPair found = Theme::Sev::pair(dueState.toStdString());
  return {{QStringLiteral("fg"), toQColor(found.fg)}, {QStringLiteral("bg"), toQColor(found.bg)}};
}

QColor ThemeSevTokens::dot(const QString& dueState) const { return toQColor(Theme::Sev::dot(dueState.toStdString())); }

QColor DSTokens::signalListening() const {
  const double* c = DS::ColorToken::signalListening;
  return QColor::fromRgbF(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
}

QColor DSTokens::systemColor(DS::SystemColor role) {
  const QPalette palette = QGuiApplication::palette();
  switch (role) {
    case DS::SystemColor::label: return palette.color(QPalette::WindowText);
    case DS::SystemColor::secondaryLabel: return palette.color(QPalette::PlaceholderText);
    case DS::SystemColor::windowBackground: return palette.color(QPalette::Window);
    case DS::SystemColor::controlBackground: return palette.color(QPalette::Base);
    case DS::SystemColor::separator: return palette.color(QPalette::Mid);
  }
  return palette.color(QPalette::WindowText);
}

QFont DSTokens::dsFont(const DS::TypeToken& token) {
  return uiFont(token.monospaced ? kMonospacedFamily : kUiFamily, token.size, token.weight);
}

}  // namespace tessary::design
