// The window session's view of the application model: the screen on show,
// the sidebar's state and counts, and the search state. Until the
// application model is built this stands in for it with an empty library
// (all counts zero, no search results), reading its launch options
// ("--screen", "--collapsed") from the process arguments as the model will.
#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "App/Shell/Rules/SidebarRows.h"

namespace tessary::shell {

class SidebarModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the session")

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

  void setCounts(const SidebarCounts& counts);

 private:
  std::vector<SidebarRow> rows_ = sidebarRows({});
};

class SessionModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
  Q_PROPERTY(QString breadcrumb READ breadcrumb NOTIFY screenChanged)
  Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY sidebarCollapsedChanged)
  Q_PROPERTY(bool searchActive READ searchActive NOTIFY searchChanged)
  Q_PROPERTY(QString userName READ userName CONSTANT)
  Q_PROPERTY(SidebarModel* sidebar READ sidebar CONSTANT)

 public:
  explicit SessionModel(QObject* parent = nullptr);

  QString screen() const { return screen_; }
  void setScreen(const QString& screen);
  QString breadcrumb() const;
  bool sidebarCollapsed() const { return sidebarCollapsed_; }
  void setSidebarCollapsed(bool collapsed);
  bool searchActive() const { return searchActive_; }
  QString userName() const { return userName_; }
  SidebarModel* sidebar() { return &sidebar_; }

  Q_INVOKABLE void beginSearch(const QString& query);
  Q_INVOKABLE void clearSearch();
  // False when there is nothing to move through (the key goes to the field).
  Q_INVOKABLE bool moveSearchSelection(int step);
  Q_INVOKABLE bool hasSearchResults() const { return false; }
  Q_INVOKABLE void openSelectedSearchResult() {}

 Q_SIGNALS:
  void screenChanged();
  void sidebarCollapsedChanged();
  void searchChanged();

 private:
  QString screen_;
  bool sidebarCollapsed_ = false;
  bool searchActive_ = false;
  QString userName_;
  SidebarModel sidebar_;
};

}  // namespace tessary::shell
