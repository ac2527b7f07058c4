#include "App/DocumentOperations/DerivedCommit.h"

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/ErrorText.h"
#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::docops {

DerivedCommit::Result DerivedCommit::commit(const Output& output, const std::optional<SourceSnapshot>& ifCurrent) {
  std::string commitError;
  try {
    AppStores::index()->upsert(output, ifCurrent);
    if (output.kind.is<OutputKind::Summary>()) indexDocument(output.documentID);
    return Result::committed();
  } catch (...) {
    commitError = errorText(std::current_exception());
  }
  if (!output.path || output.path->empty()) return Result::rolledBack(commitError);
  try {
    AppStores::documentStore()->removeDerived(*output.path);
    return Result::rolledBack(commitError);
  } catch (...) {
    const std::string cleanupError = errorText(std::current_exception());
    log::line("DerivedCommit", *output.path + " left behind: commit=" + commitError + " cleanup=" + cleanupError);
    return Result::leftBehind(*output.path, commitError, cleanupError);
  }
}

}  // namespace tessary::docops
