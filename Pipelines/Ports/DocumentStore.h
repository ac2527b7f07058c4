// The library's documents, transcripts and generated outputs as the pipelines
// see them. Four operations every store implements; the other six have
// defaults built on those four, which a store replaces when it can do better
// (write a transcript as one unit, refuse a stale output, remove a document).
//
// `recordOutput` has two overloads; a store overriding only one of them should
// bring the other into scope with `using DocumentStore::recordOutput;`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/Document.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Language.h"
#include "Core/Domain/Output.h"
#include "Core/Domain/Segment.h"
#include "Core/Domain/SourceSnapshot.h"

namespace tessary {

// A document's segments with the snapshot of the source they were read from;
// no snapshot when the store cannot tell.
struct SourceRead {
  std::vector<Segment> segments;
  std::optional<SourceSnapshot> snapshot{};

  bool operator==(const SourceRead&) const = default;
};

class DocumentStore {
 public:
  virtual ~DocumentStore() = default;

  // Every operation blocks and may throw.

  // Makes a new, empty document.
  virtual void create(const Document& document) = 0;
  // Adds segments to the documents they name.
  virtual void appendSegments(const std::vector<Segment>& segments) = 0;
  // A document's segments in order.
  virtual std::vector<Segment> segments(const DocumentID& documentID) = 0;

  // Default: `segments(for:)` and no snapshot.
  virtual SourceRead readSource(const DocumentID& documentID);

  virtual void recordOutput(const Output& output) = 0;
  // Records only while `ifCurrent` is still current (the transcript was not
  // replaced and the document is not being deleted); otherwise throws and
  // records nothing. Default: without a snapshot `recordOutput(output)`; with
  // one it throws, because a store that cannot refuse a stale record must not
  // record silently.
  virtual void recordOutput(const Output& output, const std::optional<SourceSnapshot>& ifCurrent);

  // Stores the document, its markdown transcript and its segments as one unit.
  // Default (not atomic, body unused): `create` then `appendSegments`.
  virtual void writeTranscript(const Document& document, const std::string& body,
                               const std::vector<Segment>& segments);

  // Writes a generated output's text as a file of the document and returns its
  // path; the empty text means nothing was written. Default: writes nothing.
  virtual std::string writeDerived(const OutputKind& kind, const DocumentID& documentID,
                                   const std::optional<Language>& lang, const std::string& body);

  // Removes a document with everything stored for it; throws saying what is
  // left. Default: throws, no rollback available.
  virtual void deleteDocument(const DocumentID& documentID);

  // Deletes a file written by `writeDerived`. Default: does nothing.
  virtual void removeDerived(const std::string& path);
};

}  // namespace tessary
