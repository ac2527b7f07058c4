// Merging people: the absorbed people's names, details, citations and edges
// move onto the survivor, they are deleted, and the commitments and facts
// that named one of them are pointed at the survivor's label.
#include <algorithm>

#include "Storage/Graph/NameFolding.h"
#include "Storage/Graph/PersonIdentity.h"
#include "Storage/IndexDatabase/GraphPersonNames.h"
#include "Storage/IndexDatabase/GraphSteps.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

namespace graph = indexdb::graph;

// The survivor's label is the name that replaces a reference to any merged person.
class ReferenceRewriter {
 public:
  ReferenceRewriter(const Node& survivor, std::set<std::string> absorbedNames, std::vector<Node> people,
                    std::string_view locale)
      : survivor_(survivor),
        survivorSurfaces_(graph::surfacesOf(survivor)),
        absorbedNames_(std::move(absorbedNames)),
        people_(std::move(people)),
        locale_(locale) {}

  // Replaces `name` by the survivor's label when it meant a merged person and
  // now names the survivor alone; whether it changed.
  bool rewrite(std::optional<std::string>& name) const {
    if (!name || !shouldRewrite(*name)) return false;
    name = survivor_.label;
    return true;
  }

 private:
  bool shouldRewrite(const std::string& name) const {
    if (graph::blankTrimmed(name).empty()) return false;
    if (PersonIdentity::isGroup(name)) return false;
    const bool meantMerged = absorbedNames_.contains(PersonIdentity::normalize(name, locale_)) ||
                             PersonIdentity::refersTo(name, survivorSurfaces_, locale_);
    if (!meantMerged) return false;
    const std::optional<Node> resolved = PersonIdentity::resolve(
        name, people_, [](const Node& person) { return graph::surfacesOf(person); }, locale_);
    if (!resolved || resolved->id != survivor_.id) return false;
    return name != survivor_.label;
  }

  const Node& survivor_;
  std::vector<std::string> survivorSurfaces_;
  std::set<std::string> absorbedNames_;
  std::vector<Node> people_;
  std::string_view locale_;
};

// Rewrites the names in commitments and facts; returns the nodes changed.
std::int64_t rewriteReferences(sqlite::Connection& db, const Node& survivor,
                               std::set<std::string> absorbedNames, std::string_view locale) {
  std::vector<Node> nodes = graph::readAllNodes(db);
  std::vector<Node> people;
  for (const Node& node : nodes) {
    if (node.payload.is<Person>()) people.push_back(node);
  }
  const ReferenceRewriter rewriter(survivor, std::move(absorbedNames), std::move(people), locale);

  std::int64_t rewritten = 0;
  for (Node& node : nodes) {
    if (Commitment* commitment = node.payload.as<Commitment>()) {
      const bool owedByChanged = rewriter.rewrite(commitment->owedBy);
      const bool owedToChanged = rewriter.rewrite(commitment->owedTo);
      if (!owedByChanged && !owedToChanged) continue;
      graph::updateNode(db, node, node.id);
      graph::rewriteCommitmentEdges(db, node.id, commitment->owedBy, commitment->owedTo, node.updatedAt,
                                    locale);
      ++rewritten;
    } else if (Fact* fact = node.payload.as<Fact>()) {
      if (!rewriter.rewrite(fact->subject)) continue;
      graph::updateNode(db, node, node.id);
      ++rewritten;
    }
  }
  return rewritten;
}

}  // namespace

IndexDatabase::PersonMerge IndexDatabase::mergePeople(const NodeID& survivorID,
                                                      const std::vector<NodeID>& absorbing) {
  const std::string locale = currentLocaleID();

  return write("mergePeople", [&](sqlite::Connection& db) {
    std::optional<Node> survivor = graph::readNode(db, survivorID);
    if (!survivor) throw PersonError::missing(survivorID.rawValue());
    Person* merged = survivor->payload.as<Person>();
    if (!merged) throw PersonError::notAPerson(survivorID.rawValue());
    std::set<std::string> citedSegments = graph::citedSegmentsOf(db, survivorID.rawValue());

    PersonMerge result{.survivor = survivorID, .absorbed = {}};
    std::set<std::string> absorbedNames;
    for (const NodeID& id : absorbing) {
      if (id == survivorID) continue;
      // An id listed twice is absorbed once; its row is gone by the second mention.
      if (std::ranges::find(result.absorbed, id) != result.absorbed.end()) continue;
      const std::optional<Node> other = graph::readNode(db, id);
      if (!other) throw PersonError::missing(id.rawValue());
      const Person* person = other->payload.as<Person>();
      if (!person) throw PersonError::notAPerson(id.rawValue());

      for (const std::string& surface : graph::surfacesOf(*other)) {
        absorbedNames.insert(PersonIdentity::normalize(surface, locale));
        graph::appendUnlessSameAlias(merged->aliases, surface);
      }
      if (!merged->role) merged->role = person->role;
      if (!merged->org) merged->org = person->org;
      if (other->confidence.value() > survivor->confidence.value()) survivor->confidence = other->confidence;
      survivor->createdAt = std::min(survivor->createdAt, other->createdAt);
      survivor->updatedAt = std::max(survivor->updatedAt, other->updatedAt);
      if (other->status == NodeStatus::confirmed) survivor->status = NodeStatus::confirmed;

      result.provenanceMoved += graph::moveCitations(db, id, survivorID, citedSegments);
      result.edgesRepointed += graph::repointEdges(db, id, survivorID);
      db.run("DELETE FROM nodes WHERE id=?", id);
      result.absorbed.push_back(id);
    }

    graph::updateNode(db, *survivor, survivorID);
    if (!absorbedNames.empty()) {
      result.referencesRewritten = rewriteReferences(db, *survivor, std::move(absorbedNames), locale);
    }
    return result;
  });
}

}  // namespace tessary
