// The People screen's edits of one person: adding by name, name, role and
// private note, contact details, and the other names a person answers to.
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/People/Model/SideStoreCarryOver.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::app {

struct PersonEditsHost {
  std::filesystem::path supportDirectory;
  std::shared_ptr<IndexDatabase> index;
  std::function<PeopleStores&()> people;
  std::function<std::vector<Vault::Person>&()> dossiers;  // the published list, patched in place
  std::function<void()> dossiersChanged;
  std::function<QCoro::Task<>()> loadPeople;
  std::function<void(const std::string& nodeID)> renewSummaryRequest;
  std::function<Date()> now;
  files::FaultHook storeHook;
};

// The names a dossier answers to: its name, then its "also known as" entries.
std::vector<std::string> surfaces(const Vault::Person& person);
// The cleared set to store for a contact-details edit.
std::set<std::string> clearedFields(const Vault::PersonBio& edited, const std::optional<Vault::PersonBio>& stored);

class PersonEdits {
 public:
  explicit PersonEdits(PersonEditsHost host) : host_(std::move(host)) {}

  QCoro::Task<PeopleWrite> addPerson(std::string name, std::string role);
  QCoro::Task<PeopleWrite> updatePerson(std::string nodeID, std::string name, std::string role, std::string notes);
  PeopleWrite setPersonBio(const std::string& rowID, const Vault::PersonBio& bio);
  QCoro::Task<PeopleWrite> setPersonAliases(std::string nodeID, std::string alsoKnownAs);

 private:
  PersonEditsHost host_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tessary::app
