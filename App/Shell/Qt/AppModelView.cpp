#include "App/Shell/Qt/AppModelView.h"

#include <algorithm>
#include <stdexcept>

#include "App/MeetingLifecycle/AppRoutes.h"
#include "App/NotchPanel/RedesignPanel.h"
#include "App/Shell/Rules/LaunchValues.h"

namespace tessary::shell {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

AppModelFactory& factory() {
  static AppModelFactory installed;
  return installed;
}

QPointer<app::AppModel>& madeModel() {
  static QPointer<app::AppModel> model;
  return model;
}

}  // namespace

void installAppModelFactory(AppModelFactory make) { factory() = std::move(make); }

app::AppModel& windowAppModel() {
  QPointer<app::AppModel>& model = madeModel();
  if (!model) {
    if (!factory()) throw std::logic_error("the window's application model has no factory");
    model = factory()();
  }
  return *model;
}

SidebarCounts sidebarCounts(const app::AppModel& model) {
  SidebarCounts counts;
  counts.dictations = static_cast<int>(model.dictations().size());
  counts.meetings = static_cast<int>(model.meetings().size());
  for (const auto& transcript : model.transcripts()) {
    if (transcript.progress) counts.transcriptInProgress = true;
    else ++counts.finishedTranscripts;
  }
  counts.reviewNeedsAttention = model.reviewNeedsAttention();
  counts.openCommitments = static_cast<int>(
      std::count_if(model.commitments().begin(), model.commitments().end(), [](const auto& c) { return !c.done; }));
  counts.realPeople = static_cast<int>(std::count_if(model.people().begin(), model.people().end(),
                                                     [](const auto& p) { return p.origin == Vault::Origin::real; }));
  counts.events = static_cast<int>(model.events().size());
  return counts;
}

AppModelView::AppModelView(QObject* parent) : QObject(parent), model_(&windowAppModel()) {
  using app::AppModel;
  AppModel* m = model_.data();
  connect(m, &AppModel::screenChanged, this, &AppModelView::screenChanged);
  connect(m, &AppModel::sidebarCollapsedChanged, this, &AppModelView::sidebarCollapsedChanged);
  connect(m, &AppModel::searchActiveChanged, this, &AppModelView::searchChanged);
  connect(m, &AppModel::searchChanged, this, &AppModelView::searchChanged);
  connect(m, &AppModel::userNameChanged, this, &AppModelView::userNameChanged);
  connect(m, &AppModel::problemChanged, this, &AppModelView::problemsChanged);
  connect(m, &AppModel::modelsNeededChanged, this, &AppModelView::modelsNeededChanged);
  connect(m, &AppModel::dataOperationChanged, this, &AppModelView::dataOperationChanged);
  for (auto changed : {&AppModel::transcriptsChanged, &AppModel::dictationsChanged, &AppModel::meetingsChanged,
                       &AppModel::commitmentsChanged, &AppModel::peopleChanged, &AppModel::eventsChanged,
                       &AppModel::reviewNeedsAttentionChanged})
    connect(m, changed, this, &AppModelView::updateSidebar);
  // A route waits for the library or the calendar; it opens once they can answer.
  connect(m, &AppModel::libraryGenerationChanged, this, &AppModelView::resolvePendingRoute);
  connect(m, &AppModel::calendarStateChanged, this, &AppModelView::resolvePendingRoute);
  for (auto changed : {&AppModel::transcriptsChanged, &AppModel::dictationsChanged, &AppModel::meetingsChanged})
    connect(m, changed, this, &AppModelView::resolvePendingRoute);
  QPointer<AppModelView> self(this);
  routesObserver_ = lifecycle::AppRoutes::shared().observe([self] {
    if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->resolvePendingRoute(); }, Qt::QueuedConnection);
  });
  updateSidebar();
  resolvePendingRoute();
}

AppModelView::~AppModelView() { lifecycle::AppRoutes::shared().removeObserver(routesObserver_); }

void AppModelView::updateSidebar() {
  if (model_) sidebar_.setCounts(sidebarCounts(*model_));
}

void AppModelView::resolvePendingRoute() {
  if (model_ && lifecycle::AppRoutes::shared().pending()) lifecycle::AppRoutes::shared().resolvePending(*model_);
}

QString AppModelView::screen() const { return qs(app::rawValue(model_->screen())); }

void AppModelView::setScreen(const QString& screen) {
  if (const auto chosen = app::screenFromRawValue(screen.toStdString())) model_->setScreen(*chosen);
}

QString AppModelView::breadcrumb() const { return qs(shell::breadcrumb(model_->screen())); }

bool AppModelView::sidebarCollapsed() const { return model_->sidebarCollapsed(); }

void AppModelView::setSidebarCollapsed(bool collapsed) { model_->setSidebarCollapsed(collapsed); }

bool AppModelView::searchActive() const { return model_->searchActive(); }

QString AppModelView::searchQuery() const { return qs(model_->searchQuery()); }

QString AppModelView::userName() const { return qs(model_->userName()); }

QString AppModelView::indexingProblem() const {
  const auto& text = model_->problem(app::AppModel::Problem::indexing);
  return text ? qs(*text) : QString();
}

void AppModelView::setIndexingProblem(const QString& text) {
  model_->setProblem(app::AppModel::Problem::indexing,
                     text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString()));
}

void AppModelView::setModelsNeeded(const QString& action) {
  if (action.isEmpty()) return model_->setModelsNeeded(std::nullopt);
  if (const auto gated = app::modelGatedActionFromRawValue(action.toStdString())) model_->setModelsNeeded(*gated);
}

QString AppModelView::modelsNeeded() const {
  const auto& action = model_->modelsNeeded();
  return action ? qs(app::rawValue(*action)) : QString();
}

bool AppModelView::busyWithLibrary() const { return model_->dataOperation().has_value(); }

void AppModelView::beginSearch(const QString& query) {
  const std::string text = query.trimmed().toStdString();
  if (text.empty()) return;
  model_->setSearchActive(true);
  model_->setSearchQuery(text);
  model_->beginSearch(text);
}

void AppModelView::clearSearch() { model_->clearSearch(); }

bool AppModelView::moveSearchSelection(int step) { return model_->moveSearchSelection(step); }

bool AppModelView::hasSearchResults() const { return model_->searchActive() && !model_->searchResults().empty(); }

void AppModelView::openSelectedSearchResult() { model_->openSelectedSearchResult(); }

void AppModelView::dismissIndexingProblem() { model_->setProblem(app::AppModel::Problem::indexing, std::nullopt); }

void AppModelView::dismissModelsNeeded() { model_->setModelsNeeded(std::nullopt); }

void AppModelView::sessionAppeared() {
  resolvePendingRoute();
  if (const auto query = launchValueAfter(model_->arguments(), "--demo-search")) {
    auto search = model_->search(*query);  // runs on; the model guards what it publishes
  }
}

QString AppModelView::panelPreviewMode() const {
  const auto mode = launchValueAfter(model_->arguments(), "--panel");
  return mode && RedesignPanel::caseIndex(*mode) ? qs(*mode) : QString();
}

bool AppModelView::showsExportSheetPreview() const {
  return launchValueAfter(model_->arguments(), "--sheet") == "export";
}

}  // namespace tessary::shell
