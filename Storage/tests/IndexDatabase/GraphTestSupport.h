// A fixture for the graph operations: a fresh index database with the locale
// and time zone pinned (names fold and days fall under them), record makers,
// a fault hook that fails one named step, and a dump of the three graph
// tables for checking that a failed operation changed nothing.
#pragma once

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "IndexDatabaseFixture.h"
#include "Storage/Graph/GraphRecords.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::testing {

// What the test's fault hook throws.
struct InjectedFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline const Date kCreated = Date::fromReferenceSeconds(700000000);
inline const Date kUpdated = Date::fromReferenceSeconds(700000100);

inline Node personNode(const std::string& id, const std::string& label, std::vector<std::string> aliases = {},
                       std::optional<std::string> org = std::nullopt,
                       std::optional<std::string> role = std::nullopt) {
  return Node{
      .id = NodeID(id),
      .label = label,
      .payload = Person{.aliases = std::move(aliases), .org = std::move(org), .role = std::move(role)},
      .confidence = Confidence(0.5),
      .status = NodeStatus::unconfirmed,
      .createdAt = kCreated,
      .updatedAt = kUpdated};
}

inline Node commitmentNode(const std::string& id, const std::string& text,
                           std::optional<std::string> owedBy = std::nullopt,
                           std::optional<std::string> owedTo = std::nullopt,
                           std::optional<Date> due = std::nullopt) {
  return Node{
      .id = NodeID(id),
      .label = text,
      .payload =
          Commitment{.text = text, .owedBy = std::move(owedBy), .owedTo = std::move(owedTo), .due = due},
      .confidence = Confidence(0.5),
      .status = NodeStatus::unconfirmed,
      .createdAt = kCreated,
      .updatedAt = kUpdated};
}

inline Node factNode(const std::string& id, const std::string& text, std::optional<std::string> subject) {
  return Node{.id = NodeID(id),
              .label = text,
              .payload = Fact{.text = text, .kind = "detail", .subject = std::move(subject)},
              .confidence = Confidence(0.5),
              .status = NodeStatus::unconfirmed,
              .createdAt = kCreated,
              .updatedAt = kUpdated};
}

inline Edge edgeRecord(const std::string& id, const std::string& src, const std::string& dst, EdgeType type) {
  return Edge{.id = EdgeID(id),
              .src = NodeID(src),
              .dst = NodeID(dst),
              .type = type,
              .confidence = Confidence(0.7),
              .createdAt = kCreated};
}

inline Provenance citation(const std::string& id, const std::string& refID, const std::string& segment,
                           Provenance::RefKind kind = Provenance::RefKind::node) {
  return Provenance{.id = id, .refID = refID, .refKind = kind, .segmentID = SegmentID(segment)};
}

class GraphTest : public IndexDatabaseTest {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    savedLocale_ = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    savedZone_.reset(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale_, status);
    icu::TimeZone::adoptDefault(savedZone_.release());
  }

  // Makes the operation that reaches `step` fail there with `InjectedFault`.
  static void failAtStep(std::string step) {
    IndexDatabase::setFaultInjector(
        [step = std::move(step)](std::string_view reached, const std::filesystem::path&) {
          if (reached == step) throw InjectedFault(std::string(reached));
        });
  }

  // Every row of the three graph tables, all columns, in a fixed order.
  std::vector<std::string> graphRows() {
    std::vector<std::string> rows;
    for (const char* sql : {"SELECT 'node', id, type, json FROM nodes ORDER BY id",
                            "SELECT 'edge', id, src || '>' || dst, json FROM edges ORDER BY id",
                            "SELECT 'prov', id, segment_id, json FROM provenance ORDER BY id"}) {
      sqlite::Statement statement = raw().prepare(sql);
      while (statement.step()) {
        std::string row;
        for (int column = 0; column < 4; ++column) row += statement.text(column).value_or("NULL") + "|";
        rows.push_back(std::move(row));
      }
    }
    return rows;
  }

  // The edges leaving `src`, as "type>dst", by type then destination.
  std::vector<std::string> edgesFrom(const std::string& src) {
    std::vector<std::string> edges;
    sqlite::Statement statement =
        raw().prepare("SELECT json_extract(json,'$.type') || '>' || dst FROM edges WHERE src = ? ORDER BY 1");
    statement.bindAll(src);
    while (statement.step()) edges.push_back(statement.text(0).value_or("NULL"));
    return edges;
  }

  std::optional<Node> storedNode(const std::string& id) { return db().node(NodeID(id)); }

  const Person& personOf(const Node& node) { return *node.payload.as<Person>(); }

  // The first error of type E that `operation` throws; a failed expectation when it throws none.
  template <class E, class F>
  static std::optional<E> errorOf(F&& operation) {
    try {
      operation();
    } catch (const E& error) {
      return error;
    }
    ADD_FAILURE() << "expected an error";
    return std::nullopt;
  }

 private:
  icu::Locale savedLocale_;
  std::unique_ptr<icu::TimeZone> savedZone_;
};

}  // namespace tessary::testing
