// The application model as the window's QML sees it: the screen on show,
// the sidebar's state and counts, search, the problem lines and the
// whole-library operation. Each property follows the model's change signals.
// The model itself is the process's one, made by the factory the window
// composition installs; the view also resolves pending routes against it
// whenever the routes or the library change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>

#include "App/AppModel/Qt/AppModel.h"
#include "App/Shell/Qt/SidebarModel.h"

namespace tessary::shell {

// Makes the window's application model; it is called once, on first use.
using AppModelFactory = std::function<app::AppModel*()>;
void installAppModelFactory(AppModelFactory factory);
// The window's application model (made now when needed). Throws when no
// factory was installed.
app::AppModel& windowAppModel();

class AppModelView : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AppModel)
  Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
  Q_PROPERTY(QString breadcrumb READ breadcrumb NOTIFY screenChanged)
  Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY sidebarCollapsedChanged)
  Q_PROPERTY(bool searchActive READ searchActive NOTIFY searchChanged)
  Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchChanged)
  Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
  Q_PROPERTY(SidebarModel* sidebar READ sidebar CONSTANT)
  // Empty text stands for none.
  Q_PROPERTY(QString indexingProblem READ indexingProblem WRITE setIndexingProblem NOTIFY problemsChanged)
  Q_PROPERTY(QString modelsNeeded READ modelsNeeded WRITE setModelsNeeded NOTIFY modelsNeededChanged)
  Q_PROPERTY(bool busyWithLibrary READ busyWithLibrary NOTIFY dataOperationChanged)
  // The QA layers of the launch line: the panel preview's mode ("--panel"),
  // the export sheet without a document ("--sheet export").
  Q_PROPERTY(QString panelPreviewMode READ panelPreviewMode CONSTANT)
  Q_PROPERTY(bool showsExportSheetPreview READ showsExportSheetPreview CONSTANT)

 public:
  explicit AppModelView(QObject* parent = nullptr);
  ~AppModelView() override;

  app::AppModel& model() const { return *model_; }

  QString screen() const;
  void setScreen(const QString& screen);
  QString breadcrumb() const;
  bool sidebarCollapsed() const;
  void setSidebarCollapsed(bool collapsed);
  bool searchActive() const;
  QString searchQuery() const;
  QString userName() const;
  SidebarModel* sidebar() { return &sidebar_; }
  QString indexingProblem() const;
  void setIndexingProblem(const QString& text);
  QString modelsNeeded() const;
  // An unknown action name is ignored.
  void setModelsNeeded(const QString& action);
  bool busyWithLibrary() const;

  Q_INVOKABLE void beginSearch(const QString& query);
  Q_INVOKABLE void clearSearch();
  // False when there is nothing to move through (the key goes to the field).
  Q_INVOKABLE bool moveSearchSelection(int step);
  Q_INVOKABLE bool hasSearchResults() const;
  Q_INVOKABLE void openSelectedSearchResult();
  Q_INVOKABLE void dismissIndexingProblem();
  Q_INVOKABLE void dismissModelsNeeded();
  // Each time the session comes on screen: a route posted before the window
  // existed is delivered, and "--demo-search" runs its query.
  Q_INVOKABLE void sessionAppeared();
  QString panelPreviewMode() const;
  bool showsExportSheetPreview() const;

 Q_SIGNALS:
  void screenChanged();
  void sidebarCollapsedChanged();
  void searchChanged();
  void userNameChanged();
  void problemsChanged();
  void modelsNeededChanged();
  void dataOperationChanged();

 private:
  void updateSidebar();
  void resolvePendingRoute();

  QPointer<app::AppModel> model_;
  SidebarModel sidebar_;
  std::uint64_t routesObserver_ = 0;
};

// The sidebar's counts over the model's lists.
SidebarCounts sidebarCounts(const app::AppModel& model);

}  // namespace tessary::shell
