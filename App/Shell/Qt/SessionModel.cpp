#include "App/Shell/Qt/SessionModel.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdlib>

#include "Core/Text/Text.h"

namespace tessary::shell {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

int SidebarModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SidebarRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case ScreenIdRole: return qs(row.id);
    case TitleRole: return qs(row.title);
    case IconRole: return qs(row.icon);
    case GroupHeaderRole: return qs(row.groupHeader);
    case GroupNumberRole: return qs(row.groupNumber);
    case FirstInGroupRole: return row.firstInGroup;
    case FirstGroupRole: return row.firstGroup;
    case HasCountRole: return row.count.has_value();
    case CountTextRole: return row.count ? qs(*row.count) : QString();
    case ReviewDotRole: return row.reviewDot;
    case AttentionDotRole: return row.attentionDot;
    case AccessibilityValueRole: return qs(row.accessibilityValue);
    default: return {};
  }
}

QHash<int, QByteArray> SidebarModel::roleNames() const {
  return {{ScreenIdRole, "screenId"},         {TitleRole, "title"},
          {IconRole, "icon"},                 {GroupHeaderRole, "groupHeader"},
          {GroupNumberRole, "groupNumber"},   {FirstInGroupRole, "firstInGroup"},
          {FirstGroupRole, "firstGroup"},     {HasCountRole, "hasCount"},
          {CountTextRole, "countText"},       {ReviewDotRole, "reviewDot"},
          {AttentionDotRole, "attentionDot"}, {AccessibilityValueRole, "accessibilityValue"}};
}

void SidebarModel::setCounts(const SidebarCounts& counts) {
  beginResetModel();
  rows_ = sidebarRows(counts);
  endResetModel();
}

SessionModel::SessionModel(QObject* parent) : QObject(parent), screen_(qs(app::rawValue(app::Screen::dictations))) {
  const QStringList arguments = QCoreApplication::arguments();
  const qsizetype screenAt = arguments.indexOf(QStringLiteral("--screen"));
  if (screenAt >= 0 && screenAt + 1 < arguments.size()) {
    if (app::screenFromRawValue(arguments[screenAt + 1].toStdString())) screen_ = arguments[screenAt + 1];
  }
  sidebarCollapsed_ = arguments.contains(QStringLiteral("--collapsed"));
  const char* user = std::getenv("USER");
  const std::string name = text::trimmingWhitespaceAndNewlines(user ? user : "");
  userName_ = name.empty() ? QStringLiteral("Me") : qs(name);
}

void SessionModel::setScreen(const QString& screen) {
  if (screen == screen_ || !app::screenFromRawValue(screen.toStdString())) return;
  screen_ = screen;
  Q_EMIT screenChanged();
}

QString SessionModel::breadcrumb() const {
  const auto screen = app::screenFromRawValue(screen_.toStdString());
  return screen ? qs(shell::breadcrumb(*screen)) : QString();
}

void SessionModel::setSidebarCollapsed(bool collapsed) {
  if (collapsed == sidebarCollapsed_) return;
  sidebarCollapsed_ = collapsed;
  Q_EMIT sidebarCollapsedChanged();
}

void SessionModel::beginSearch(const QString& query) {
  if (query.trimmed().isEmpty() || searchActive_) return;
  searchActive_ = true;
  Q_EMIT searchChanged();
}

void SessionModel::clearSearch() {
  if (!searchActive_) return;
  searchActive_ = false;
  Q_EMIT searchChanged();
}

bool SessionModel::moveSearchSelection(int) { return false; }

}  // namespace tessary::shell
