// The user's own rows and the sample library's kept apart: whether a list
// holds any real row, and which commitments are a person's open ones.
#pragma once

#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"

namespace tessary::app {

bool hasRealCommitments(const std::vector<Vault::Commitment>& commitments);
bool hasRealPeople(const std::vector<Vault::Person>& people);

// A known person's row id with the names they are known by.
struct NamedCandidate {
  std::string id;
  std::vector<std::string> names;
};

// Same origin, not done, and its party resolves to exactly this person.
bool isOpenCommitmentOf(const Vault::Commitment& commitment, const Vault::Person& person,
                        const std::vector<NamedCandidate>& candidates);

}  // namespace tessary::app
