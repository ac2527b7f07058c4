#include "App/AppModel/Model/Origins.h"

#include <algorithm>

#include "Storage/Graph/PersonIdentity.h"

namespace tessary::app {

bool hasRealCommitments(const std::vector<Vault::Commitment>& commitments) {
  return std::any_of(commitments.begin(), commitments.end(),
                     [](const auto& c) { return c.origin == Vault::Origin::real; });
}

bool hasRealPeople(const std::vector<Vault::Person>& people) {
  return std::any_of(people.begin(), people.end(), [](const auto& p) { return p.origin == Vault::Origin::real; });
}

bool isOpenCommitmentOf(const Vault::Commitment& commitment, const Vault::Person& person,
                        const std::vector<NamedCandidate>& candidates) {
  if (commitment.origin != person.origin || commitment.done) return false;
  const auto resolved = PersonIdentity::resolve(commitment.person, candidates,
                                                [](const NamedCandidate& c) { return c.names; });
  return resolved && resolved->id == person.id;
}

}  // namespace tessary::app
