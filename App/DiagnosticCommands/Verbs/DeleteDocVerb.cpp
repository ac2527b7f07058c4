#include "App/DiagnosticCommands/Verbs/DeleteDocVerb.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "Core/Files/PathSafety.h"

namespace tessary::headless {

void runDeleteDocVerb(const Value& document, const DocumentDeletion& deleteDocument) {
  // The id names files of the recording; one that is not a plain file name
  // ("../x", "a/b") never reaches the deletion.
  bool usable = document && !document->empty();
  if (usable) {
    try {
      files::checkedPathComponent(*document);
    } catch (...) {
      usable = false;
    }
  }
  if (!usable) {
    writeErr("Usage: --delete-doc <docID>\n");
    return;
  }
  const auto result = deleteDocument(*document);
  if (result.committed && result.pending.empty()) {
    writeOut("Deleted " + *document + ": index rows, extracted commitments, files and sidecars all removed.\n");
  } else if (result.committed) {
    writeOut("Deleted " + *document + " from the index, but these were LEFT BEHIND: " +
             docops::phrases(docops::sortedByPhrase(result.pending)) + ".\n");
  } else {
    writeErr("delete FAILED — nothing was removed: " + result.abortReason.value_or("unknown reason") + "\n");
  }
}

}  // namespace tessary::headless
