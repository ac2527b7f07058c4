#include "App/DesignSystem/KitTextQml.h"

#include "App/DesignSystem/Tokens/EditableTitleRule.h"
#include "App/DesignSystem/Tokens/KitText.h"
#include "Core/Text/Text.h"

namespace tessary::design {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

QString TYText::upper(const QString& text) const { return q(text::uppercased(text.toStdString())); }
QString TYText::initials(const QString& name) const { return q(kitInitials(name.toStdString())); }
QString TYText::avatarInitials(const QString& name) const { return q(kitAvatarInitials(name.toStdString())); }
QString TYText::gutter(qint64 n) const { return q(gutterText(n)); }

QString TYText::themeAvatarInitials(const QString& name) const {
  return q(design::themeAvatarInitials(name.toStdString()));
}
int TYText::avatarPaletteIndex(const QString& initials) const {
  return design::avatarPaletteIndex(initials.toStdString());
}

QString TYText::committedTitle(const QString& draft, const QString& text) const {
  return q(editableTitleCommit(draft.toStdString(), text.toStdString()).value_or(std::string()));
}

}  // namespace tessary::design
