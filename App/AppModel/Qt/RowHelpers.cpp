#include "App/AppModel/Qt/AppModelEnvironment.h"
#include "App/DocumentOperations/DictationRows.h"
#include "App/DocumentOperations/OutputReads.h"
#include "App/DocumentOperations/TranscriptRows.h"

namespace tessary::app {

LibraryRowHelpers LibraryRowHelpers::standard() {
  LibraryRowHelpers rows;
  rows.transcriptLines = docops::transcriptLines;
  rows.transcriptActionItem = docops::transcriptActionItem;
  rows.meetingActionItem = docops::meetingActionItem;
  rows.latestSummary = [](const std::vector<Output>& outputs) {
    const auto summary = docops::latestSummary(outputs);
    return LatestSummary{summary.text, summary.isClinical};
  };
  rows.dictationProcessing = [](const std::vector<Output>& outputs) {
    auto view = docops::dictationProcessedView(outputs);
    return DictationProcessing{std::move(view.processed), std::move(view.mode), std::move(view.templateID)};
  };
  rows.dictationSource = [](const Document& document) {
    auto app = docops::dictationSourceApp(document);
    return std::pair(std::move(app.name), std::move(app.icon));
  };
  rows.dictationTitle = docops::dictationDisplayTitle;
  rows.formatMinutesSeconds = docops::formatMinutesSeconds;
  return rows;
}

}  // namespace tessary::app
