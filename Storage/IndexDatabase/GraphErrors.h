// Refusals of the knowledge graph's operations on the index database. Neither
// carries a sentence for the user: the application words its own from the case
// and fields; `what()` is for logs only.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace tessary::indexdb {

// The person operations keep names unambiguous and refuse what would break that.
// Fields by case (unused ones stay empty):
//   ambiguous: name (the new person's label), matches (labels of the known people it could be, by node id)
//   notAPerson: id (the node given or found is not a person)
//   missing: id (no node has the id)
//   nameTaken: name (as asked, blank-trimmed), by (the label of the person who answers to it)
class PersonError : public std::exception {
 public:
  enum class Case { ambiguous, notAPerson, missing, nameTaken };

  static PersonError ambiguous(std::string name, std::vector<std::string> matches);
  static PersonError notAPerson(std::string id);
  static PersonError missing(std::string id);
  static PersonError nameTaken(std::string name, std::string by);

  Case kind() const noexcept { return case_; }
  const std::string& name() const noexcept { return name_; }
  const std::vector<std::string>& matches() const noexcept { return matches_; }
  const std::string& id() const noexcept { return id_; }
  const std::string& by() const noexcept { return by_; }

  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const PersonError& a, const PersonError& b) {
    return a.case_ == b.case_ && a.name_ == b.name_ && a.matches_ == b.matches_ && a.id_ == b.id_ &&
           a.by_ == b.by_;
  }

 private:
  explicit PersonError(Case kind) : case_(kind) {}

  Case case_;
  std::string name_;
  std::vector<std::string> matches_;
  std::string id_;
  std::string by_;
  std::string description_;
};

// The failures `applyExtraction` raises of its own: the test failpoint right
// after the plan's deletions, and a graph changed since the plan's reads.
class ExtractionError : public std::exception {
 public:
  enum class Case { testFailpoint, graphChanged };

  static ExtractionError testFailpoint() { return ExtractionError(Case::testFailpoint); }
  static ExtractionError graphChanged() { return ExtractionError(Case::graphChanged); }

  Case kind() const noexcept { return case_; }
  const char* what() const noexcept override {
    return case_ == Case::testFailpoint ? "testFailpoint" : "graphChanged";
  }

  friend bool operator==(const ExtractionError& a, const ExtractionError& b) { return a.case_ == b.case_; }

 private:
  explicit ExtractionError(Case kind) : case_(kind) {}

  Case case_;
};

}  // namespace tessary::indexdb
