#include "Storage/IndexDatabase/GraphErrors.h"

namespace tessary::indexdb {

PersonError PersonError::ambiguous(std::string name, std::vector<std::string> matches) {
  PersonError error(Case::ambiguous);
  error.name_ = std::move(name);
  error.matches_ = std::move(matches);
  error.description_ = "ambiguous(name: " + error.name_ + ", matches: [";
  for (std::size_t i = 0; i < error.matches_.size(); ++i) {
    if (i > 0) error.description_ += ", ";
    error.description_ += error.matches_[i];
  }
  error.description_ += "])";
  return error;
}

PersonError PersonError::notAPerson(std::string id) {
  PersonError error(Case::notAPerson);
  error.id_ = std::move(id);
  error.description_ = "notAPerson(id: " + error.id_ + ")";
  return error;
}

PersonError PersonError::missing(std::string id) {
  PersonError error(Case::missing);
  error.id_ = std::move(id);
  error.description_ = "missing(id: " + error.id_ + ")";
  return error;
}

PersonError PersonError::nameTaken(std::string name, std::string by) {
  PersonError error(Case::nameTaken);
  error.name_ = std::move(name);
  error.by_ = std::move(by);
  error.description_ = "nameTaken(name: " + error.name_ + ", by: " + error.by_ + ")";
  return error;
}

}  // namespace tessary::indexdb
