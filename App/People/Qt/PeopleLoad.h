// The People screen's load: one read of the graph's people side on the pool,
// then the dossiers built on the main thread and published in one step. A
// failed read keeps the previous list and says so.
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/People/Model/Dossiers.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::app {

struct PeopleLoadHost {
  std::shared_ptr<IndexDatabase> index;
  // What the dossiers are built with, taken after the read.
  std::function<DossierContext()> context;
  std::function<void(std::vector<Vault::Person>)> publish;
  std::function<void(std::map<std::string, std::string>)> publishFingerprints;
  std::function<void(std::optional<std::string>)> setPeopleProblem;
};

class PeopleLoad {
 public:
  explicit PeopleLoad(PeopleLoadHost host) : host_(std::move(host)) {}
  // True when the list was rebuilt.
  QCoro::Task<bool> loadPeople();
  const std::map<std::string, std::string>& rowIDs() const { return rowIDs_; }

 private:
  PeopleLoadHost host_;
  std::map<std::string, std::string> rowIDs_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tessary::app
