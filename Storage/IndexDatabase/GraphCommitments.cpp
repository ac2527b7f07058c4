// The compound commitment operations: editing, creating (or reusing an open
// duplicate) and merging commitments, each keeping the commitment's party
// edges in step with its owedBy / owedTo names.
#include <algorithm>

#include "Core/Domain/UUIDText.h"
#include "Storage/Graph/CommitmentIdentity.h"
#include "Storage/Graph/DayCalendar.h"
#include "Storage/Graph/NameFolding.h"
#include "Storage/IndexDatabase/GraphSteps.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

namespace graph = indexdb::graph;

constexpr const char* kNotACommitment = "createCommitment was given a node that is not a commitment";
constexpr const char* kSurvivorGone = "the surviving commitment is gone";

// Folds an absorbed commitment's state into the survivor. The survivor's
// label, status, text, parties and due date never change.
void foldInto(Node& survivor, Commitment& kept, const Node& absorbedNode, const Commitment& absorbed) {
  if (absorbed.done) {
    if (!kept.done) {
      kept.done = true;
      kept.resolvedAt = absorbed.resolvedAt;
    } else if (kept.resolvedAt && absorbed.resolvedAt) {
      kept.resolvedAt = std::min(*kept.resolvedAt, *absorbed.resolvedAt);
    }
  }
  if (absorbedNode.confidence.value() > survivor.confidence.value())
    survivor.confidence = absorbedNode.confidence;
  survivor.createdAt = std::min(survivor.createdAt, absorbedNode.createdAt);
  survivor.updatedAt = std::max(survivor.updatedAt, absorbedNode.updatedAt);
}

}  // namespace

std::optional<Node> IndexDatabase::mutateCommitment(const NodeID& id, const NodeEditor& edit) {
  const std::string locale = currentLocaleID();
  return write("mutateNode", [&](sqlite::Connection& db) {
    std::optional<Node> changed = graph::editNode(db, id, edit);
    if (!changed) return changed;
    // An edit that turned the node into another kind leaves its old edges alone.
    if (const Commitment* commitment = changed->payload.as<Commitment>()) {
      graph::rewriteCommitmentEdges(db, id, commitment->owedBy, commitment->owedTo, changed->updatedAt,
                                    locale);
    }
    return changed;
  });
}

IndexDatabase::CommitmentCreation IndexDatabase::createCommitment(const Node& node,
                                                                  const std::optional<SegmentID>& anchor) {
  const Commitment* given = node.payload.as<Commitment>();
  if (!given) throw ReviewReadError::unreadable(kNotACommitment);
  const std::string locale = currentLocaleID();
  const DayCalendar calendar = DayCalendar::current();
  const std::string key = CommitmentIdentity::key(*given, calendar, locale);

  return write("createCommitment", [&](sqlite::Connection& db) {
    // Every row is decoded before a match is looked for, so one bad row fails the creation.
    std::vector<Node> nodes = graph::readAllNodes(db);
    std::optional<Node> match;
    for (Node& existing : nodes) {
      const Commitment* commitment = existing.payload.as<Commitment>();
      if (commitment && !commitment->done && CommitmentIdentity::key(*commitment, calendar, locale) == key) {
        match = std::move(existing);
        break;
      }
    }

    const bool reused = match.has_value();
    Node target = reused ? std::move(*match) : node;
    if (!reused) graph::upsertNode(db, target);

    if (anchor) {
      runFaultHook("createCommitmentProvenance");
      std::int64_t citations = 0;
      {
        sqlite::Statement statement = db.prepare(
            "SELECT COUNT(*) FROM provenance\n"
            "WHERE json_extract(json,'$.refID')=? AND segment_id=?");
        statement.bindAll(target.id, *anchor);
        if (statement.step()) citations = statement.int64(0).value_or(0);
      }
      if (citations == 0) {
        const Provenance citation{.id = newUUIDText(LetterCase::upper),
                                  .refID = target.id.rawValue(),
                                  .refKind = Provenance::RefKind::node,
                                  .segmentID = *anchor};
        db.run("INSERT INTO provenance(id, segment_id, json) VALUES(?,?,?)", citation.id, citation.segmentID,
               encodeJSONString(citation));
      }
    }

    runFaultHook("createCommitmentEdges");
    // The given names fold to the same key as the reused node's own, so they name the same people.
    graph::rewriteCommitmentEdges(db, target.id, given->owedBy, given->owedTo, target.updatedAt, locale);
    return CommitmentCreation{.node = std::move(target), .reusedExisting = reused};
  });
}

IndexDatabase::CommitmentMerge IndexDatabase::mergeCommitments(const NodeID& survivor,
                                                               const std::vector<NodeID>& absorbing) {
  return write("mergeCommitments", [&](sqlite::Connection& db) {
    std::optional<Node> folded = graph::readNode(db, survivor);
    if (!folded) throw ReviewReadError::unreadable(kSurvivorGone);
    Commitment* kept = folded->payload.as<Commitment>();
    if (!kept) throw RowIntegrityError::wrongKind("nodes", survivor.rawValue(), "commitment");
    std::set<std::string> citedSegments = graph::citedSegmentsOf(db, survivor.rawValue());

    CommitmentMerge result{.survivor = survivor, .absorbed = {}, .provenanceMoved = 0};
    for (const NodeID& id : absorbing) {
      if (id == survivor) continue;
      // No row: never stored, or absorbed already by an earlier mention of the same id.
      const std::optional<Node> other = graph::readNode(db, id);
      if (!other) continue;
      const Commitment* absorbed = other->payload.as<Commitment>();
      if (!absorbed) throw RowIntegrityError::wrongKind("nodes", id.rawValue(), "commitment");

      foldInto(*folded, *kept, *other, *absorbed);
      result.provenanceMoved += graph::moveCitations(db, id, survivor, citedSegments);
      graph::repointEdges(db, id, survivor);
      db.run("DELETE FROM nodes WHERE id=?", id);
      result.absorbed.push_back(id);
    }

    db.run("UPDATE nodes SET json=? WHERE id=?", encodeJSONString(*folded), survivor);
    return result;
  });
}

}  // namespace tessary
