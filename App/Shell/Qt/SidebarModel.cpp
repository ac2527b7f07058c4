#include "App/Shell/Qt/SidebarModel.h"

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
  std::vector<SidebarRow> rows = sidebarRows(counts);
  if (rows.size() != rows_.size()) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return;
  }
  rows_ = std::move(rows);
  if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
}

}  // namespace tessary::shell
