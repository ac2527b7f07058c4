#include "Storage/IndexDatabase/IndexErrors.h"

#include "Storage/IndexDatabase/StaleWrite.h"

namespace tessary::indexdb {

SegmentIntegrityError SegmentIntegrityError::idDisagrees(std::string rowID, std::string jsonID) {
  std::string description = "segment row " + rowID + " contains segment " + jsonID;
  return {Case::idDisagrees, std::move(rowID), std::move(jsonID), {}, std::move(description)};
}

SegmentIntegrityError SegmentIntegrityError::documentDisagrees(std::string segmentID, std::string column,
                                                               std::string jsonDocument) {
  std::string description =
      "segment " + segmentID + " is filed under document " + column + " but claims " + jsonDocument;
  return {Case::documentDisagrees, std::move(segmentID), std::move(column), std::move(jsonDocument),
          std::move(description)};
}

RowIntegrityError RowIntegrityError::missingColumn(std::string table, std::string column, std::string id) {
  RowIntegrityError error(Case::missingColumn, std::move(table));
  error.column_ = std::move(column);
  error.id_ = std::move(id);
  error.description_ =
      "missingColumn(table: " + error.table_ + ", column: " + error.column_ + ", id: " + error.id_ + ")";
  return error;
}

RowIntegrityError RowIntegrityError::columnMismatch(std::string table, std::string field, std::string column,
                                                    std::string decoded) {
  RowIntegrityError error(Case::columnMismatch, std::move(table));
  error.field_ = std::move(field);
  error.column_ = std::move(column);
  error.decoded_ = std::move(decoded);
  error.description_ = "columnMismatch(table: " + error.table_ + ", field: " + error.field_ +
                       ", column: " + error.column_ + ", decoded: " + error.decoded_ + ")";
  return error;
}

RowIntegrityError RowIntegrityError::wrongKind(std::string table, std::string id, std::string expected) {
  RowIntegrityError error(Case::wrongKind, std::move(table));
  error.id_ = std::move(id);
  error.expected_ = std::move(expected);
  error.description_ =
      "wrongKind(table: " + error.table_ + ", id: " + error.id_ + ", expected: " + error.expected_ + ")";
  return error;
}

StaleGenerationError::StaleGenerationError(std::int64_t expected, std::optional<std::int64_t> current)
    : expected(expected),
      current(current),
      description_("StaleGenerationError(expected: " + std::to_string(expected) +
                   ", current: " + (current ? std::to_string(*current) : std::string("nil")) + ")") {}

}  // namespace tessary::indexdb
