#include <QPointer>

#include "App/AppModel/Qt/AppModel.h"
#include "App/Search/PeopleSearch.h"

namespace tessary::app {

QCoro::Task<std::optional<std::vector<Vault::PersonHit>>> AppModel::searchPeople(std::string query) {
  requireMainThread();
  QPointer<AppModel> self(this);
  auto load = loadPeople();
  co_await std::move(load);
  // The people load raises the people problem when its read fails and clears
  // it when the list was read, so the line tells how this load went.
  if (!self || problem(Problem::people)) co_return std::nullopt;
  co_return PeopleSearch::hits(query, self->people());
}

}  // namespace tessary::app
