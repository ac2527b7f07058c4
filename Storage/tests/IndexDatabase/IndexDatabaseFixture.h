// A fresh index database file in a temporary folder per test, records to
// fill it with, and a second raw connection for looking at (or damaging)
// rows behind the service's back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Storage/IndexDatabase/ExtractionPlan.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Storage/IndexDatabase/Sqlite.h"

namespace tessary::testing {

// A folder removed with everything in it when the object ends.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-index-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Clears the process-wide fault hook when the test ends, whatever happened.
struct FaultInjectorReset {
  ~FaultInjectorReset() { IndexDatabase::clearFaultInjector(); }
};

class IndexDatabaseTest : public ::testing::Test {
 public:
  IndexDatabaseTest() : dbPath_(folder_.path() / "index" / "tessary.sqlite") {
    db_ = std::make_unique<IndexDatabase>(dbPath_);
  }

  IndexDatabase& db() { return *db_; }
  const std::filesystem::path& dbPath() const { return dbPath_; }

  // A second connection on the same file.
  sqlite::Connection& raw() {
    if (!raw_) raw_.emplace(sqlite::Connection::open(dbPath_.string()));
    return *raw_;
  }

  template <class... Args>
  std::optional<std::int64_t> scalarInt(const std::string& sql, const Args&... args) {
    sqlite::Statement statement = raw().prepare(sql);
    statement.bindAll(args...);
    if (!statement.step()) return std::nullopt;
    return statement.int64(0);
  }
  template <class... Args>
  std::optional<std::string> scalarText(const std::string& sql, const Args&... args) {
    sqlite::Statement statement = raw().prepare(sql);
    statement.bindAll(args...);
    if (!statement.step()) return std::nullopt;
    return statement.text(0);
  }
  std::int64_t rowCount(const std::string& table) {
    return scalarInt("SELECT COUNT(*) FROM " + table).value_or(-1);
  }
  template <class... Args>
  void execute(const std::string& sql, const Args&... args) {
    raw().run(sql, args...);
  }

  static Document makeDocument(const std::string& id, const std::string& title = "Weekly sync",
                               double createdAt = 700000000, DocumentKind kind = DocumentKind::meeting) {
    return Document{.id = DocumentID(id),
                    .kind = kind,
                    .source = CaptureSource::live,
                    .title = title,
                    .lang = {},
                    .createdAt = Date::fromReferenceSeconds(createdAt),
                    .updatedAt = Date::fromReferenceSeconds(createdAt),
                    .contentHash = "hash"};
  }

  static Segment makeSegment(const std::string& id, const std::string& document, std::int64_t idx,
                             const std::string& text, std::optional<double> start = std::nullopt,
                             std::optional<double> end = std::nullopt,
                             std::optional<std::string> speaker = std::nullopt) {
    return Segment{.id = SegmentID(id),
                   .documentID = DocumentID(document),
                   .idx = idx,
                   .speaker = std::move(speaker),
                   .tsStart = start,
                   .tsEnd = end,
                   .text = text};
  }

  static Output makeOutput(const std::string& id, const std::string& document,
                           OutputKind kind = OutputKind::summary("general"), double createdAt = 10) {
    return Output{.id = OutputID(id),
                  .documentID = DocumentID(document),
                  .kind = std::move(kind),
                  .engine = Engine::gemmaE4B,
                  .createdAt = Date::fromReferenceSeconds(createdAt)};
  }

  static Node makeCommitmentNode(const std::string& id, const std::string& text = "Send the deck") {
    return Node{.id = NodeID(id),
                .label = text,
                .payload = Commitment{.text = text},
                .confidence = Confidence(0.8),
                .status = NodeStatus::unconfirmed,
                .createdAt = Date::fromReferenceSeconds(1000),
                .updatedAt = Date::fromReferenceSeconds(1000)};
  }
  static Node makePersonNode(const std::string& id, const std::string& name = "Ana") {
    return Node{.id = NodeID(id),
                .label = name,
                .payload = Person{.aliases = {}},
                .confidence = Confidence::certain,
                .status = NodeStatus::confirmed,
                .createdAt = Date::fromReferenceSeconds(1000),
                .updatedAt = Date::fromReferenceSeconds(1000)};
  }
  static Provenance makeProvenance(const std::string& id, const std::string& refID,
                                   const std::string& segment,
                                   Provenance::RefKind kind = Provenance::RefKind::node) {
    return Provenance{.id = id, .refID = refID, .refKind = kind, .segmentID = SegmentID(segment)};
  }

  // Graph rows written as the graph operations write them.
  void putNode(const Node& node) {
    execute("INSERT INTO nodes(id, type, json) VALUES(?, ?, ?)", node.id, std::string(rawValue(node.type())),
            IndexDatabase::encodeJSONString(node));
  }
  void putEdge(const std::string& id, const std::string& src, const std::string& dst) {
    const Edge edge{.id = EdgeID(id),
                    .src = NodeID(src),
                    .dst = NodeID(dst),
                    .type = EdgeType::mentions,
                    .confidence = Confidence(0.5),
                    .createdAt = Date::fromReferenceSeconds(1000)};
    execute("INSERT INTO edges(id, src, dst, json) VALUES(?, ?, ?, ?)", edge.id, edge.src, edge.dst,
            IndexDatabase::encodeJSONString(edge));
  }
  // `segmentColumn` overrides the segment_id column (NULL when empty).
  void putProvenance(const Provenance& provenance, std::optional<std::string> segmentColumn = std::nullopt) {
    const std::optional<std::string> column = segmentColumn ? segmentColumn : provenance.segmentID.rawValue();
    execute("INSERT INTO provenance(id, segment_id, json) VALUES(?, ?, ?)", provenance.id,
            column && column->empty() ? std::nullopt : column, IndexDatabase::encodeJSONString(provenance));
  }

  TemporaryFolder folder_;
  std::filesystem::path dbPath_;
  std::unique_ptr<IndexDatabase> db_;
  std::optional<sqlite::Connection> raw_;
  FaultInjectorReset faultReset_;
};

}  // namespace tessary::testing
