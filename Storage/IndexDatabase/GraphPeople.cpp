// The person operations: one consistent read of the graph for the people
// area, and the writes that create, rename and re-alias people while keeping
// every name unambiguous.
#include "Core/Json/Coding.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/Clock.h"
#include "Storage/Graph/NameFolding.h"
#include "Storage/Graph/PersonIdentity.h"
#include "Storage/IndexDatabase/GraphPersonNames.h"
#include "Storage/IndexDatabase/GraphSteps.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

namespace graph = indexdb::graph;

constexpr const char* kUnknownFailure = "an unknown error occurred";

// The node under `id` as a person: absent for no row, `notAPerson` for another kind.
std::optional<Node> readPerson(sqlite::Connection& db, const NodeID& id) {
  std::optional<Node> node = graph::readNode(db, id);
  if (node && !node->payload.is<Person>()) throw IndexDatabase::PersonError::notAPerson(id.rawValue());
  return node;
}

std::set<std::string> normalForms(const std::vector<std::string>& names, std::string_view locale) {
  std::set<std::string> forms;
  for (const std::string& name : names) forms.insert(PersonIdentity::normalize(name, locale));
  return forms;
}

bool sharesAName(const std::set<std::string>& a, const std::set<std::string>& b) {
  return std::ranges::any_of(a, [&](const std::string& form) { return b.contains(form); });
}

// Whether the entry known by `names` (with normal forms `forms`) could be `person`.
bool couldBe(const Node& person, const std::vector<std::string>& names, const std::set<std::string>& forms,
             std::string_view locale) {
  const std::vector<std::string> surfaces = graph::surfacesOf(person);
  if (sharesAName(forms, normalForms(surfaces, locale))) return true;
  return std::ranges::any_of(names, [&](const std::string& name) {
    return PersonIdentity::couldBeSamePerson(name, surfaces, locale);
  });
}

std::vector<Provenance> readNodeCitations(sqlite::Connection& db) {
  sqlite::Statement statement = db.prepare("SELECT id, segment_id, json FROM provenance ORDER BY id");
  std::vector<Provenance> rows;
  while (statement.step()) {
    try {
      rows.push_back(IndexDatabase::decodeNodeProvenanceRow(statement.row()));
    } catch (const IndexDatabase::RowIntegrityError& error) {
      // The extraction may cite edges; the people area shows node citations
      // only, and one such row must not hide everything else.
      if (error.kind() != IndexDatabase::RowIntegrityError::Case::wrongKind) throw;
      log::line("graph", "peopleRead skips provenance row " + error.id() + ", which cites an edge");
    }
  }
  return rows;
}

}  // namespace

IndexDatabase::PeopleRead IndexDatabase::peopleRead() {
  try {
    return read("peopleRead", [](sqlite::Connection& db) {
      PeopleRead result;
      result.nodes = graph::readAllNodes(db);
      {
        sqlite::Statement statement = db.prepare("SELECT id, src, dst, json FROM edges ORDER BY id");
        while (statement.step()) result.edges.push_back(decodeEdgeRow(statement.row()));
      }
      result.provenance = readNodeCitations(db);
      {
        sqlite::Statement statement = db.prepare("SELECT id, document_id, idx FROM segments");
        while (statement.step()) {
          std::optional<std::string> segment = statement.text(0);
          std::optional<std::string> document = statement.text(1);
          if (!segment || !document) continue;
          if (const std::optional<std::int64_t> idx = statement.int64(2))
            result.segmentIndex[*segment] = *idx;
          result.segmentDocument[std::move(*segment)] = std::move(*document);
        }
      }
      {
        sqlite::Statement statement = db.prepare("SELECT id, json FROM documents");
        while (statement.step()) {
          const std::optional<std::string> text = statement.text(1);
          if (!text) throw ReviewReadError::unreadable(ReviewReadError::kDocumentRowWithoutJSON);
          const Document document = json::decodeText<Document>(*text);
          // Keyed by the id inside the JSON; a later row with the same id wins.
          result.documents.insert_or_assign(
              document.id.rawValue(), PeopleRead::DocumentInfo{.id = document.id,
                                                               .title = document.title,
                                                               .kind = std::string(rawValue(document.kind)),
                                                               .createdAt = document.createdAt});
        }
      }
      return result;
    });
  } catch (const ReviewReadError&) {
    throw;
  } catch (const RowIntegrityError&) {
    throw;
  } catch (const std::exception& error) {
    throw ReviewReadError::unreadable(error.what());
  } catch (...) {
    throw ReviewReadError::unreadable(kUnknownFailure);
  }
}

IndexDatabase::PersonCreation IndexDatabase::createPerson(const Node& node) {
  const Person* entry = node.payload.as<Person>();
  if (!entry) throw PersonError::notAPerson(node.id.rawValue());
  const std::string locale = currentLocaleID();
  const std::vector<std::string> names = graph::surfacesOf(node);
  const std::set<std::string> forms = normalForms(names, locale);

  return write("createPerson", [&](sqlite::Connection& db) {
    std::vector<Node> matches;
    for (Node& person : graph::readPeople(db)) {
      if (couldBe(person, names, forms, locale)) matches.push_back(std::move(person));
    }

    if (matches.size() >= 2) {
      std::vector<std::string> labels;
      for (const Node& match : matches) labels.push_back(match.label);
      throw PersonError::ambiguous(node.label, std::move(labels));
    }

    if (matches.empty()) {
      db.run("INSERT INTO nodes(id, type, json) VALUES(?,?,?)", node.id, "person", encodeJSONString(node));
      return PersonCreation{.node = node, .reusedExisting = false};
    }

    Node known = std::move(matches.front());
    Person& person = *known.payload.as<Person>();
    bool changed = false;
    for (const std::string& name : names) changed |= graph::appendUnlessSameAlias(person.aliases, name);
    if (!person.org && entry->org) {
      person.org = entry->org;
      changed = true;
    }
    if (!person.role && entry->role) {
      person.role = entry->role;
      changed = true;
    }
    if (changed) {
      known.updatedAt = node.updatedAt;
      graph::updateNode(db, known, known.id);
    }
    return PersonCreation{.node = std::move(known), .reusedExisting = true};
  });
}

std::optional<Node> IndexDatabase::renamePerson(const NodeID& id, const std::optional<std::string>& label,
                                                const std::optional<std::string>& role) {
  const std::optional<std::string> newLabel =
      label ? std::optional(graph::blankTrimmed(*label)) : std::nullopt;
  const std::string locale = currentLocaleID();

  return write("renamePerson", [&](sqlite::Connection& db) -> std::optional<Node> {
    std::optional<Node> node = readPerson(db, id);
    if (!node) return std::nullopt;
    Person& person = *node->payload.as<Person>();

    if (newLabel && !newLabel->empty() && *newLabel != node->label) {
      const std::string wanted = PersonIdentity::normalize(*newLabel, locale);
      for (const Node& other : graph::readPeople(db)) {
        if (other.id == node->id) continue;
        for (const std::string& surface : graph::surfacesOf(other)) {
          if (PersonIdentity::normalize(surface, locale) == wanted) {
            throw PersonError::nameTaken(*newLabel, other.label);
          }
        }
      }
      if (!node->label.empty()) graph::appendUnlessSameAlias(person.aliases, node->label);
      node->label = *newLabel;
      graph::appendUnlessSameAlias(person.aliases, *newLabel);
    }

    if (role) {
      if (role->empty()) {
        person.role.reset();
      } else {
        person.role = *role;
      }
    }
    node->updatedAt = Clock::current()->wallNow();
    if (!graph::updateNode(db, *node, id)) return std::nullopt;
    return node;
  });
}

std::optional<Node> IndexDatabase::setPersonAliases(const NodeID& id,
                                                    const std::vector<std::string>& aliases) {
  const std::string locale = currentLocaleID();

  return write("setPersonAliases", [&](sqlite::Connection& db) -> std::optional<Node> {
    std::optional<Node> node = readPerson(db, id);
    if (!node) return std::nullopt;

    // Normal form -> the label of the other person answering to it (the later person by id wins).
    std::map<std::string, std::string> owners;
    for (const Node& other : graph::readPeople(db)) {
      if (other.id == node->id) continue;
      for (const std::string& surface : graph::surfacesOf(other)) {
        owners.insert_or_assign(PersonIdentity::normalize(surface, locale), other.label);
      }
    }

    std::vector<std::string> kept{node->label};
    for (const std::string& alias : aliases) {
      std::string trimmed = graph::blankTrimmed(alias);
      if (trimmed.empty()) continue;
      if (const auto owner = owners.find(PersonIdentity::normalize(trimmed, locale)); owner != owners.end()) {
        throw PersonError::nameTaken(trimmed, owner->second);
      }
      graph::appendUnlessSameAlias(kept, trimmed);
    }

    node->payload.as<Person>()->aliases = std::move(kept);
    node->updatedAt = Clock::current()->wallNow();
    if (!graph::updateNode(db, *node, id)) return std::nullopt;
    return node;
  });
}

std::optional<std::vector<std::string>> IndexDatabase::personSurfaces(const NodeID& id) {
  return read([&](sqlite::Connection& db) -> std::optional<std::vector<std::string>> {
    const std::optional<Node> node = readPerson(db, id);
    if (!node) return std::nullopt;
    return graph::surfacesOf(*node);
  });
}

std::map<std::string, std::set<std::string>> IndexDatabase::personSurfaceOwners() {
  const std::string locale = currentLocaleID();
  return read("personSurfaceOwners", [&](sqlite::Connection& db) {
    std::map<std::string, std::set<std::string>> owners;
    for (const Node& person : graph::readPeople(db)) {
      for (const std::string& surface : graph::surfacesOf(person)) {
        owners[PersonIdentity::normalize(surface, locale)].insert(person.id.rawValue());
      }
    }
    return owners;
  });
}

bool IndexDatabase::personExists(const NodeID& id) {
  return read([&](sqlite::Connection& db) {
    sqlite::Statement statement = db.prepare("SELECT COUNT(*) FROM nodes WHERE id=?");
    statement.bindAll(id);
    return statement.step() && statement.int64(0).value_or(0) > 0;
  });
}

}  // namespace tessary
