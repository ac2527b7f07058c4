#include "App/DocumentOperations/SpeakerOperationsGuard.h"

#include "App/DocumentOperations/AppHandles.h"
#include "App/MeetingLifecycle/AudioOwner.h"

namespace tessary::docops {

std::optional<std::string> SpeakerGuard::runExclusive(const DocumentID& documentID, std::string_view status,
                                                      const std::function<void()>& body) {
  return withSpeakersOperation<std::optional<std::string>>(
      std::string(status), documentID.rawValue(),
      [](const std::string& blocker) -> std::optional<std::string> { return blocker; },
      [&]() -> std::optional<std::string> {
        body();
        return std::nullopt;
      },
      status_);
}

std::string libraryHolderLabel() {
  auto held = lifecycle::AudioOwner::shared().held();
  return held ? std::string(lifecycle::label(held->holder)) : std::string("Exporting all your data");
}

void HandleIndexer::index(const DocumentID& documentID) { indexDocument(documentID); }

}  // namespace tessary::docops
