#include "App/AppModel/Model/CitedCommitments.h"

#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {

std::set<std::string> readCitedCommitmentIDs(IndexDatabase& index, const std::string& documentID) {
  std::set<std::string> segmentIDs;
  try {
    for (const auto& s : index.segments(DocumentID(documentID))) segmentIDs.insert(s.id.rawValue());
  } catch (...) {
    return {};
  }
  if (segmentIDs.empty()) return {};
  std::set<std::string> commitments;
  try {
    for (const auto& n : index.allNodes())
      if (n.type() == NodeType::commitment) commitments.insert(n.id.rawValue());
  } catch (...) {
  }
  std::vector<Provenance> provenance;
  try {
    provenance = index.allProvenance();
  } catch (const std::exception& error) {
    log::line(std::string("[citedCommitmentIDs] citations could not be read — sources will render as missing: ") +
              error.what());
  }
  std::set<std::string> cited;
  for (const auto& p : provenance)
    if (p.refKind == Provenance::RefKind::node && segmentIDs.contains(p.segmentID.rawValue()) &&
        commitments.contains(p.refID))
      cited.insert(p.refID);
  return cited;
}

}  // namespace tessary::app
