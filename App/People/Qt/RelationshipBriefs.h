// Relationship briefs: written by the on-device language model from what
// the graph holds about a person, or typed (or emptied) by the user, which
// then always wins; and the private note of a person. A generation's result
// is stored only while its request token is still the person's current one.
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/Calendar/Area/UserCalendar.h"
#include "App/People/Model/SideStoreCarryOver.h"
#include "Inference/Engine/LanguageEngine.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::app {

struct BriefsHost {
  std::filesystem::path supportDirectory;
  std::shared_ptr<IndexDatabase> index;
  std::function<std::shared_ptr<inference::LanguageEngine>()> engine;
  std::function<PeopleStores&()> people;
  std::function<std::vector<Vault::Person>&()> dossiers;
  std::function<const std::vector<Vault::Commitment>&()> commitments;
  std::function<std::set<std::string>()> userAliases;
  std::function<QCoro::Task<>()> loadPeople;
  std::function<void()> changed;  // summarizing people or problems changed
  std::function<Date()> now;
  calendar::UserCalendar calendar = calendar::UserCalendar::current();
  files::FaultHook storeHook;
};

class RelationshipBriefs {
 public:
  explicit RelationshipBriefs(BriefsHost host) : host_(std::move(host)) {}

  QCoro::Task<> generatePersonSummary(std::string nodeID, bool force);
  PeopleWrite setPersonSummary(const std::string& rowID, const std::string& text);
  PeopleWrite setPersonNotes(const std::string& rowID, const std::string& text);
  std::vector<Vault::Commitment> openCommitments(const Vault::Person& person) const;

  // A fresh token: a brief being written for the person is no longer current.
  void renewRequest(const std::string& nodeID);
  const std::set<std::string>& summarizingPeople() const { return summarizing_; }
  const std::map<std::string, std::string>& summaryProblem() const { return host_.people().summaryProblem; }
  // The last prompt sent (for checking the exact wording).
  const std::string& lastPrompt() const { return lastPrompt_; }

 private:
  bool isCurrent(const std::string& key, const std::string& request) const;
  void finish(const std::string& key, const std::string& request);

  BriefsHost host_;
  std::map<std::string, std::string> requests_;
  std::set<std::string> summarizing_;
  std::string lastPrompt_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tessary::app
