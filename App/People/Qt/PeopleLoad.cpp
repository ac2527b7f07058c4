#include "App/People/Qt/PeopleLoad.h"

#include "App/AppModel/Qt/PoolTask.h"
#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {

QCoro::Task<bool> PeopleLoad::loadPeople() {
  std::weak_ptr<int> alive = life_;
  const auto index = host_.index;
  std::optional<indexdb::PeopleRead> read;
  std::string failure;
  try {
    auto task = onPool([index] { return index->peopleRead(); });
    read = co_await std::move(task);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (alive.expired()) co_return false;
  if (!read) {
    log::line("[loadPeople] refused: " + failure);
    host_.setPeopleProblem(
        "Your people couldn’t be read, so this is the last version Tessary could load. Nothing was changed.");
    co_return false;
  }
  host_.setPeopleProblem(std::nullopt);
  auto load = buildDossiers(*read, host_.context(), rowIDs_);
  if (host_.publishFingerprints) host_.publishFingerprints(std::move(load.fingerprints));
  host_.publish(std::move(load.people));
  co_return true;
}

}  // namespace tessary::app
