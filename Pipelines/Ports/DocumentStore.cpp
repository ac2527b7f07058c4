#include "Pipelines/Ports/DocumentStore.h"

#include "Core/Base/TessaryError.h"

namespace tessary {

SourceRead DocumentStore::readSource(const DocumentID& documentID) {
  return SourceRead{segments(documentID), std::nullopt};
}

void DocumentStore::recordOutput(const Output& output, const std::optional<SourceSnapshot>& ifCurrent) {
  if (ifCurrent) {
    throw TessaryError::notImplemented(
        "DocumentStore.recordOutput(ifCurrent:) \u2014 this store cannot refuse a stale commit");
  }
  recordOutput(output);
}

void DocumentStore::writeTranscript(const Document& document, const std::string& /*body*/,
                                    const std::vector<Segment>& segments) {
  create(document);
  appendSegments(segments);
}

std::string DocumentStore::writeDerived(const OutputKind& /*kind*/, const DocumentID& /*documentID*/,
                                        const std::optional<Language>& /*lang*/,
                                        const std::string& /*body*/) {
  return {};
}

void DocumentStore::deleteDocument(const DocumentID& /*documentID*/) {
  throw TessaryError::notImplemented("DocumentStore.deleteDocument \u2014 rollback unavailable");
}

void DocumentStore::removeDerived(const std::string& /*path*/) {}

}  // namespace tessary
