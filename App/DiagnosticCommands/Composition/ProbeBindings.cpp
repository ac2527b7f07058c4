// The headless run's checks and probes bound to the desktop's real services:
// permissions, call evidence, fonts, microphone, streaming, model resources
// and the evaluations of retrieval and chat.
#include "App/DiagnosticCommands/Composition/ProbeBindings.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "App/Calendar/Records/EventKitCalendarProvider.h"
#include "App/ContentServices/LiveAudioDecoder.h"
#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Verbs/CheckAutoarmVerb.h"
#include "App/DiagnosticCommands/Verbs/CheckFontsVerb.h"
#include "App/DiagnosticCommands/Verbs/MicVerbs.h"
#include "App/DiagnosticCommands/Verbs/ModelUpdateStatusVerb.h"
#include "App/DiagnosticCommands/Verbs/PermcheckVerb.h"
#include "App/DiagnosticCommands/Verbs/RehearCompareVerb.h"
#include "App/DiagnosticCommands/Verbs/ResourceProbeVerb.h"
#include "App/DiagnosticCommands/Verbs/TimeModelsVerb.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/DerivedCommit.h"
#include "App/DocumentOperations/GeneratedOutputs.h"
#include "App/DocumentOperations/LiveDocumentStore.h"
#include "App/DocumentOperations/ManualTitles.h"
#include "App/DocumentOperations/SpeakerCounts.h"
#include "App/DocumentOperations/TitleComposition.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "App/DocumentOperations/Wiring.h"
#include "App/EvaluationCommands/Verbs/ChatSessionVerb.h"
#include "App/EvaluationCommands/Verbs/DecodeBenchVerb.h"
#include "App/EvaluationCommands/Verbs/EmbeddingEvalVerb.h"
#include "App/LiveMeeting/Audio/DualStreamMeetingTranscriber.h"
#include "App/LiveMeeting/Audio/LiveAudioCapture.h"
#include "App/LiveMeeting/Audio/MeetingLiveAudio.h"
#include "App/LiveMeeting/CallSources/LiveMeetingCallEnvironment.h"
#include "App/LiveMeeting/Recovery/MeetingRecovery.h"
#include "App/LiveMeeting/SharedGemmaEngine.h"
#include "App/Memory/Composition/MemoryComposition.h"
#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/ProviderSelection.h"
#include "App/Models/Defaults/DefaultModelsEnvironment.h"
#include "App/Models/ResourceComposition.h"
#include "App/Shell/Rules/LinuxPermissionSystem.h"
#include "App/Shell/Rules/ModePreferences.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "App/TemplatesAndVocabulary/VocabularyFile.h"
#include "Core/Base/TessaryError.h"
#include "Core/Log/Log.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"
#include "Core/System/MemoryFootprint.h"
#include "Core/Text/Text.h"
#include "Diarization/Service/DiarizationService.h"
#include "Inference/Router/EngineRouter.h"
#include "Platform/Calendar/VdirCalendarStore.h"
#include "Platform/Contacts/VCard.h"
#include "Storage/MarkdownStore/MarkdownStore.h"
#include "Transcription/Diarizer/SpeakerDiarizationBackend.h"
#include "Transcription/GemmaAudio/GemmaAudioTranscriber.h"
#include "Transcription/Rolling/RehearWords.h"
#include "Transcription/Transcribers/NemotronTranscriber.h"
#include "Transcription/Transcribers/RoutedTranscriber.h"
#include "Transcription/Transcribers/SpeechAnalyzerTranscriber.h"
#include "Transcription/Transcribers/SpeechRouting.h"
#include "Transcription/Transcribers/UnifiedModel.h"
#include "Transcription/Transcribers/UnifiedTranscriber.h"

namespace tessary::headless {

void bindProbeVerbs(VerbHandlers& handlers, const std::shared_ptr<const HeadlessServices>& services) {
  handlers.modelUpdateStatus = [] {
    // Only looks: nothing is fetched.
    runModelUpdateStatus(shell::ModePreferences::shared().dictationLanguage(),
                         models::defaultModelsEnvironment({{}, {}, [] { return false; }}));
  };
  handlers.permcheck = [services] {
    services->onMain([] {
      shell::LinuxPermissionSystem system({[] { return std::optional(platform::VdirCalendarStore::defaultRoot()); },
                                           [] { return std::optional(platform::contactsFolder()); }});
      runPermcheck(system);
    });
  };
  handlers.rehearCompare = [services](const Arguments& arguments) {
    const auto language = SpeechRouting::choiceForLanguageCode("en").unifiedLanguage().value_or(UnifiedLanguage::auto_);
    const auto transcriber = std::make_shared<UnifiedTranscriber>(language);
    RehearEngine engine{[transcriber] { return transcriber->prewarm(); },
                        [transcriber](std::span<const float> samples) { return rehearWords(*transcriber, samples, 0); }};
    runRehearCompareVerb(arguments, *services, engine);
  };
  MicServices mic;
  mic.makeSession = [] { return live::LiveAudioCapture::makeDefault()->session(); };
  mic.transcribeStream = [](ChunkStream chunks, const std::string& language) {
    return RoutedTranscriber(560).transcribeStream(std::move(chunks), language);
  };
  mic.dictationLanguage = [services] {
    std::string language;
    services->onMain([&] { language = shell::ModePreferences::shared().dictationLanguage(); });
    return language;
  };
  handlers.micCheck = [services, mic](const Arguments& arguments) { runMicCheckVerb(arguments, *services, mic); };
  handlers.micStream = [mic](const Arguments& arguments) { runMicStreamVerb(arguments, mic); };
  StreamEngines streamEngines;
  streamEngines.prewarmRouted = [](std::int64_t chunkMs) { RoutedTranscriber(chunkMs).prewarm("auto"); };
  streamEngines.routedStream = [](ChunkStream chunks, std::int64_t chunkMs) {
    return RoutedTranscriber(chunkMs).transcribeStream(std::move(chunks), "auto");
  };
  streamEngines.systemStream = [](ChunkStream chunks) {
    return SpeechAnalyzerTranscriber().transcribeStream(std::move(chunks));
  };
  handlers.stream = [services, streamEngines](const Arguments& arguments) {
    runStreamVerb(arguments, *services, streamEngines);
  };
  handlers.resourceProbe = [] {
    ResourceProbeServices probe;
    probe.scheduler = &ResourceScheduler::shared();
    probe.footprint = [] { return MemoryFootprint::current(); };
    probe.embedderLabel = memory::ContextualProvider().label();
    probe.loadEmbedder = [] {
      auto& embedder = memory::ContextualEmbedder::shared();
      if (!embedder.attemptedLoad())
        ResourceScheduler::shared().withLease(ResourcePhase::retrieval, [&](const auto&) { embedder.loadModel(); });
    };
    probe.embedWarmUp = [] { memory::ContextualEmbedder::shared().embed("resource probe warm-up sentence"); };
    probe.loadGenerator = [] { live::sharedGemmaEngine()->ensureLoaded([](double) {}); };
    probe.generate = [] {
      return live::sharedGemmaEngine()->generate(
          inference::Prompt{"You are terse.", "List three colours, one per line."},
          inference::GenOptions{.temperature = 0, .maxTokens = 64, .denseOnly = true, .enforcesMaxTokens = false});
    };
    probe.pause = [](double seconds) {
      try {
        Clock::current()->sleepFor(ClockKind::continuous,
                                   std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
      } catch (...) {
        // A cancelled pause ends early; the step goes on.
      }
    };
    runResourceProbe(probe);
  };
  handlers.checkAutoarm = [services] {
    services->onMain([&services] {
      shell::LinuxPermissionSystem permissions({[] { return std::optional(platform::VdirCalendarStore::defaultRoot()); },
                                                [] { return std::optional(platform::contactsFolder()); }});
      const auto granted = [&](shell::PermissionCapability capability) {
        return permissions.currentStatus(capability) == shell::PermissionStatus::granted;
      };
      const auto& preferences = shell::ModePreferences::shared();
      AutoarmReadings readings{preferences.meetingIgnoredApps(),
                               preferences.meetingAutoArm(),
                               granted(shell::PermissionCapability::screenRecording),
                               granted(shell::PermissionCapability::accessibility),
                               calendar::canRead(calendar::sharedCalendarProvider()->authorization()),
                               services->now()};
      const auto environment = std::make_shared<live::LiveMeetingCallEnvironment>(
          [] { return live::MeetingCallCalendarScope{}; }, [] { return calendar::sharedCalendarProvider(); });
      runCheckAutoarm(environment, readings);
    });
  };
  handlers.checkFonts = [services] {
    services->onMain([&] {
      std::optional<docops::TitleMap> overrides;
      try {
        overrides = docops::ManualTitles::load();
      } catch (...) {
        // An unreadable overrides file counts as none.
      }
      std::vector<std::string> titles;
      const auto index = services->index();
      for (const auto& id : index->allDocumentIDs()) {
        const auto document = index->document(id);
        if (!document) continue;
        std::string title = document->title;
        if (overrides) {
          if (const auto found = overrides->find(id.rawValue()); found != overrides->end()) {
            const auto manual = text::trimmingWhitespaceAndNewlines(found->second);
            if (!manual.empty()) title = manual;
          }
        }
        titles.push_back(title);
      }
      std::error_code error;
      const auto fonts = fontconfigQueries(std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "Fonts",
                                           "Newsreader");
      runCheckFonts(*fonts, "Newsreader", titles);
    });
  };
  handlers.timeModels = [services] {
    services->onMain([] {
      auto transcriber = std::make_shared<RoutedTranscriber>(560);
      runTimeModels([transcriber](std::string_view code) { return transcriber->prewarm(code); });
    });
  };
  handlers.decodeBench = runDecodeBenchVerb;
  handlers.embeddingEval = [services](const Arguments& arguments) {
    EmbeddingEvalServices eval;
    eval.dataRoot = MarkdownStore::productionRoot();
    eval.liveIndex = eval.dataRoot / "index" / "tessary.sqlite";
    eval.home = expandingTilde("~");
    eval.useScratchVault = [](const std::filesystem::path& folder) { docops::AppStores::useScratchVault(folder); };
    eval.selectProvider = [](const std::string& name, std::optional<std::size_t> dimensions) {
      std::ostringstream err;
      const bool known = memory::embeddingProvider(name, dimensions, err);
      writeErr(err.str());
      return known;
    };
    eval.unloadModels = [] {
      memory::currentEmbeddingProvider()->release();
      ResourceScheduler::shared().evictAll();
    };
    // Everything written so far went out unbuffered.
    eval.exitProcess = [](int status) { std::_Exit(status); };
    runEmbeddingEvalVerb(arguments, *services, eval);
  };
  handlers.chatSession = [services](const Arguments& arguments) { runChatSessionVerb(arguments, *services); };
}

}  // namespace tessary::headless
