// The sidebar's rows for QML: the screens in their groups with the counts and
// dots the library gives them.
#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "App/Shell/Rules/SidebarRows.h"

namespace tessary::shell {

class SidebarModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the application model's view")

 public:
  enum Role {
    ScreenIdRole = Qt::UserRole + 1,
    TitleRole,
    IconRole,
    GroupHeaderRole,
    GroupNumberRole,
    FirstInGroupRole,
    FirstGroupRole,
    HasCountRole,
    CountTextRole,
    ReviewDotRole,
    AttentionDotRole,
    AccessibilityValueRole,
  };

  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Rows change in place; a change of counts does not rebuild the delegates.
  void setCounts(const SidebarCounts& counts);

 private:
  std::vector<SidebarRow> rows_ = sidebarRows({});
};

}  // namespace tessary::shell
