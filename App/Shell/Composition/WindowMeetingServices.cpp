#include "App/Shell/Composition/WindowMeetingServices.h"

#include <exception>

#include "App/ContentServices/ContentServices.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/TitleComposition.h"
#include "App/Memory/Composition/MemoryComposition.h"
#include "App/TemplatesAndVocabulary/VocabularyFile.h"
#include "Pipelines/Ports/MemoryService.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary::window {

namespace {

constexpr const char* kSpeakersUnavailable = "Speaker separation isn’t available in this window yet.";

std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace

VocabularySnapshot WindowMeetingServices::vocabulary() { return vocabulary::currentVocabularySnapshot(); }

// A window start carries no calendar title or preparation yet; nothing to store.
void WindowMeetingServices::writeTitleOverride(const std::string&, const std::string&) {}
void WindowMeetingServices::savePreparation(const lifecycle::MeetingPreparation&, const std::string&) {}
std::optional<lifecycle::LoadedPreparation> WindowMeetingServices::loadPreparation(const std::string&) {
  return std::nullopt;
}

void WindowMeetingServices::saveDuration(const std::string& documentID, double seconds) {
  const auto markdown = docops::AppStores::markdown();
  DocumentSource source = markdown->read(DocumentID(documentID));
  source.document.duration = seconds;
  markdown->write(source.document, source.body);
}

bool WindowMeetingServices::hasTranscriptLines(const std::string& documentID) {
  try {
    return !docops::AppStores::documentStore()->segments(DocumentID(documentID)).empty();
  } catch (...) {
    return false;
  }
}

std::optional<std::string> WindowMeetingServices::splitSpeakers(const std::string&, const VocabularySnapshot&) {
  return kSpeakersUnavailable;
}

std::optional<std::string> WindowMeetingServices::matchVoices(const std::string&) { return kSpeakersUnavailable; }

std::optional<std::string> WindowMeetingServices::summarize(const std::string& documentID,
                                                            const std::optional<std::string>& preparationText) {
  try {
    content_->makeContentActionPipeline().summarize(DocumentID(documentID), "meeting", preparationText);
    return std::nullopt;
  } catch (...) {
    return describe(std::current_exception());
  }
}

// Automatic export is not part of the window yet.
void WindowMeetingServices::summaryReady(const std::string&) {}

std::optional<std::string> WindowMeetingServices::extractMemory(const std::string& documentID,
                                                                const std::vector<std::string>&) {
  try {
    memory_->extract(DocumentID(documentID));
    return std::nullopt;
  } catch (...) {
    return describe(std::current_exception());
  }
}

void WindowMeetingServices::autoTitle(const std::string& documentID) {
  docops::TitleComposition::autoTitle(documentID);
}

bool WindowMeetingServices::index(const std::string& documentID) {
  return memory::indexSharedDocument(DocumentID(documentID)).kind == memory::IndexOutcome::Kind::upToDate;
}

}  // namespace tessary::window
