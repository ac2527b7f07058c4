#include "App/LiveMeeting/Composition/AssistantServices.h"

#include "App/LiveMeeting/SharedGemmaEngine.h"
#include "App/Shell/Rules/ModePreferences.h"
#include "App/TemplatesAndVocabulary/VocabularyFile.h"
#include "Transcription/Transcribers/RoutedTranscriber.h"

namespace tessary::live {

MeetingSoFarServices processMeetingSoFarServices() {
  static const auto transcriber = std::make_shared<RoutedTranscriber>(560);
  MeetingSoFarServices services;
  services.audio = &MeetingLiveAudio::shared();
  services.transcriber = transcriber;
  services.dictationLanguage = [] { return shell::ModePreferences::shared().dictationLanguage(); };
  services.vocabulary = [] { return vocabulary::currentVocabularySnapshot(); };
  return services;
}

MeetingAssistantServices processAssistantServices(std::function<EarlierNotes(const std::string& query)> askContext) {
  MeetingAssistantServices services;
  services.meetingSoFar = [] { return transcriptOfMeetingSoFar(processMeetingSoFarServices()); };
  services.engine = [] { return std::shared_ptr<inference::LanguageEngine>(sharedGemmaEngine()); };
  services.askContext = std::move(askContext);
  return services;
}

}  // namespace tessary::live
