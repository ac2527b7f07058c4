// What the documents reads of the index database return: a document with its
// transcript for the indexers, and the daily review's captures and its one
// consistent read of documents, commitments and provenance.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Segment.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::indexdb {

// What `loadSource` found for a document.
class DocumentSource {
 public:
  // The document exists and has no segments.
  struct Empty {
    std::int64_t generation = 0;
    bool operator==(const Empty&) const = default;
  };
  // The document exists with at least one segment, in idx order.
  struct Text {
    Document document;
    std::vector<Segment> segments;
    std::int64_t generation = 0;
    bool operator==(const Text&) const = default;
  };
  // No row for the document.
  struct Missing {
    bool operator==(const Missing&) const = default;
  };
  using Value = std::variant<Empty, Text, Missing>;

  // From one of the cases above.
  template <class Case>
  requires(!std::is_same_v<std::remove_cvref_t<Case>, DocumentSource> &&
           std::is_constructible_v<Value, Case&&>) DocumentSource(Case&& value)
      : value_(std::forward<Case>(value)) {}  // NOLINT(google-explicit-constructor): a case is a source

  const Value& value() const noexcept { return value_; }
  template <class Case>
  bool is() const noexcept {
    return std::holds_alternative<Case>(value_);
  }
  template <class Case>
  const Case* as() const noexcept {
    return std::get_if<Case>(&value_);
  }

  bool operator==(const DocumentSource&) const = default;

 private:
  Value value_;
};

// One capture in the daily review.
struct CaptureRow {
  DocumentID id;
  std::string kind;  // the document kind's raw value
  std::string title;
  Date createdAt;

  bool operator==(const CaptureRow&) const = default;
};

struct DocumentSummary {
  std::string title;
  std::string kind;  // the document kind's raw value

  bool operator==(const DocumentSummary&) const = default;
};

// One consistent read for the daily review and the commitments list.
struct ReviewRead {
  std::vector<CaptureRow> captures;                    // created after the given moment, newest first
  std::vector<Node> commitments;                       // commitment nodes, by node id
  std::vector<Provenance> provenance;                  // every provenance row
  std::map<std::string, std::string> segmentDocument;  // segment id -> document id
  std::map<std::string, DocumentSummary> documents;    // document id -> summary

  bool operator==(const ReviewRead&) const = default;
};

class ReviewReadError : public std::exception {
 public:
  static ReviewReadError unreadable(std::string message) { return ReviewReadError(std::move(message)); }

  static constexpr const char* kDocumentRowWithoutJSON = "a document row has no json";

  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  friend bool operator==(const ReviewReadError& a, const ReviewReadError& b) {
    return a.message_ == b.message_;
  }

 private:
  explicit ReviewReadError(std::string message) : message_(std::move(message)) {}
  std::string message_;
};

}  // namespace tessary::indexdb
