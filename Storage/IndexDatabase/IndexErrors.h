// Error enumerations of the index database's segment, clearing and graph-row
// operations. Each compares by case and payload.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "Storage/IndexDatabase/Sqlite.h"

namespace tessary::indexdb {

// The strict segment reader found a row that disagrees with its own JSON.
class SegmentIntegrityError : public std::exception {
 public:
  enum class Case { idDisagrees, documentDisagrees };

  // The row's id column and the id inside its JSON.
  static SegmentIntegrityError idDisagrees(std::string rowID, std::string jsonID);
  // The segment id, the row's document_id ("(null)" when NULL) and the JSON's documentID.
  static SegmentIntegrityError documentDisagrees(std::string segmentID, std::string column,
                                                 std::string jsonDocument);

  Case kind() const noexcept { return case_; }
  const std::string& first() const noexcept { return first_; }
  const std::string& second() const noexcept { return second_; }
  const std::string& third() const noexcept { return third_; }
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const SegmentIntegrityError& a, const SegmentIntegrityError& b) {
    return a.case_ == b.case_ && a.first_ == b.first_ && a.second_ == b.second_ && a.third_ == b.third_;
  }

 private:
  SegmentIntegrityError(Case kind, std::string first, std::string second, std::string third,
                        std::string description)
      : case_(kind),
        first_(std::move(first)),
        second_(std::move(second)),
        third_(std::move(third)),
        description_(std::move(description)) {}

  Case case_;
  std::string first_;
  std::string second_;
  std::string third_;
  std::string description_;
};

// `clearAll` emptied every table but could not compact the file.
class ClearAllError : public std::exception {
 public:
  explicit ClearAllError(sqlite::Error underlying)
      : underlying_(std::move(underlying)), description_("compaction failed: " + underlying_.description()) {}

  const sqlite::Error& underlying() const noexcept { return underlying_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  sqlite::Error underlying_;
  std::string description_;
};

// A graph row whose key columns are missing or disagree with its JSON, or
// that is of the wrong kind. Payloads by case (unused ones stay empty):
//   missingColumn: table, column (its name), id (the row's, "?" when the id is missing)
//   columnMismatch: table, field (the key column), column (its text), decoded (the JSON's text)
//   wrongKind: table, id, expected (the kind that was required)
class RowIntegrityError : public std::exception {
 public:
  enum class Case { missingColumn, columnMismatch, wrongKind };

  static RowIntegrityError missingColumn(std::string table, std::string column, std::string id);
  static RowIntegrityError columnMismatch(std::string table, std::string field, std::string column,
                                          std::string decoded);
  static RowIntegrityError wrongKind(std::string table, std::string id, std::string expected);

  Case kind() const noexcept { return case_; }
  const std::string& table() const noexcept { return table_; }
  const std::string& column() const noexcept { return column_; }
  const std::string& id() const noexcept { return id_; }
  const std::string& field() const noexcept { return field_; }
  const std::string& decoded() const noexcept { return decoded_; }
  const std::string& expected() const noexcept { return expected_; }

  // For logs; the error has no sentence of its own.
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const RowIntegrityError& a, const RowIntegrityError& b) {
    return a.case_ == b.case_ && a.table_ == b.table_ && a.column_ == b.column_ && a.id_ == b.id_ &&
           a.field_ == b.field_ && a.decoded_ == b.decoded_ && a.expected_ == b.expected_;
  }

 private:
  RowIntegrityError(Case kind, std::string table) : case_(kind), table_(std::move(table)) {}

  Case case_;
  std::string table_;
  std::string column_;
  std::string id_;
  std::string field_;
  std::string decoded_;
  std::string expected_;
  std::string description_;
};

}  // namespace tessary::indexdb
