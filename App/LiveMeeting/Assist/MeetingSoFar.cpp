#include "App/LiveMeeting/Assist/MeetingSoFar.h"

#include <mutex>

#include "App/LiveMeeting/Assist/AssistWindows.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Text/Text.h"

namespace tessary::live {
namespace {

struct ChannelRow {
  ChunkSource channel;
  const char* name;
  const char* label;
  const char* silentNote;
};

const ChannelRow kChannels[] = {
    {ChunkSource::you, "you", "You",
     "Nothing has been captured from your microphone yet \u2014 this covers the other participants only."},
    {ChunkSource::others, "others", "Others",
     "No audio from the other participants has been captured yet \u2014 this covers your side only."},
};

// One lock per meeting document, so overlapping requests take turns.
std::shared_ptr<std::mutex> requestLock(const std::string& documentID) {
  static std::mutex guard;
  static std::map<std::string, std::weak_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  auto& slot = locks[documentID];
  auto existing = slot.lock();
  if (!existing) {
    existing = std::make_shared<std::mutex>();
    slot = existing;
  }
  return existing;
}

struct RunState {
  const MeetingSoFarRun& run;
  std::map<std::string, LiveTranscript::Channel> channels;
  std::vector<std::string> failures;
  AssistReuse reuse;

  void save() const {
    LiveTranscriptStore::save(LiveTranscript{run.sessionID, channels, run.vocabularyIdentity}, run.documentID);
  }
  double seconds(std::int64_t samples) const {
    return static_cast<double>(samples) / static_cast<double>(std::max<std::int64_t>(run.sampleRate, 1));
  }

  // False when the request was cancelled (the committed work is saved).
  bool processChannel(const ChannelRow& row, std::int64_t recorded) {
    LiveTranscript::Channel entry;
    if (auto found = channels.find(row.name); found != channels.end()) entry = found->second;
    entry.provisional.clear();
    if (entry.incorporated > 0) reuse.reusedSamples += std::min(recorded, entry.incorporated);
    const auto plan = AssistWindows::plan(recorded, entry.incorporated, run.window, run.overlap, run.minimumTail);
    auto storeAndSave = [&] {
      channels[row.name] = entry;
      save();
    };
    bool allWindows = true;
    for (const auto& window : plan.completed) {
      if (isCancelled()) {
        storeAndSave();
        return false;
      }
      std::vector<float> samples = run.samples(row.channel, window.start, window.end);
      const auto read = static_cast<std::int64_t>(samples.size());
      if (read < run.minimumTail) {
        allWindows = false;
        break;
      }
      std::vector<LiveTranscript::Utterance> utterances;
      try {
        utterances = run.transcribe(std::move(samples));
      } catch (const TessaryError& error) {
        if (error.isCancelled()) {
          storeAndSave();
          return false;
        }
        failures.push_back(std::string(error.what()));
        allWindows = false;
        break;
      } catch (const std::exception& error) {
        failures.push_back(std::string(error.what()));
        allWindows = false;
        break;
      }
      auto placed = placeUtterances(utterances, previousText(entry.committed), seconds(window.start));
      entry.committed.insert(entry.committed.end(), placed.begin(), placed.end());
      entry.incorporated = window.start + read;
      entry.completedWindows = entry.completedWindows.value_or(0) + 1;
      reuse.windows += 1;
      reuse.transcribedSamples += read;
      storeAndSave();
      if (read < window.end - window.start) {
        allWindows = false;
        break;
      }
    }
    if (allWindows && plan.tail) {
      if (isCancelled()) {
        storeAndSave();
        return false;
      }
      std::vector<float> samples = run.samples(row.channel, plan.tail->start, plan.tail->end);
      const auto read = static_cast<std::int64_t>(samples.size());
      if (read >= run.minimumTail) {
        try {
          auto utterances = run.transcribe(std::move(samples));
          entry.provisional = placeUtterances(utterances, previousText(entry.committed), seconds(plan.tail->start));
          reuse.windows += 1;
          reuse.transcribedSamples += read;
        } catch (const std::exception& error) {
          failures.push_back(std::string(error.what()));
        }
      }
    }
    channels[row.name] = entry;
    return true;
  }
};

}  // namespace

ReuseVerdict reuseCheck(const LiveTranscriptStore::Loaded& loaded, const std::string& sessionID,
                        std::int64_t minimumTail, const std::map<ChunkSource, std::int64_t>& recorded,
                        const std::string& vocabularyIdentity) {
  auto discard = [](std::string reason) { return ReuseVerdict{ReuseVerdict::Kind::discard, std::move(reason)}; };
  if (std::holds_alternative<LiveTranscriptStore::None>(loaded)) return {};
  if (std::holds_alternative<LiveTranscriptStore::Corrupt>(loaded)) {
    return discard("the saved running transcript could not be read");
  }
  if (std::holds_alternative<LiveTranscriptStore::Outdated>(loaded)) {
    return discard("the saved running transcript predates speaker timing");
  }
  const auto& saved = std::get<LiveTranscript>(loaded);
  if (saved.sessionID != sessionID) return discard("it was saved against a different recording");
  for (const auto& [channel, samples] : recorded) {
    LiveTranscript::Channel entry;
    if (auto found = saved.channels.find(std::string(rawValue(channel))); found != saved.channels.end()) {
      entry = found->second;
    }
    if (samples < entry.incorporated) return discard("it claimed more audio than the recording holds");
    if (entry.incorporated >= minimumTail && entry.committed.empty() && entry.completedWindows.value_or(0) == 0) {
      return discard("it had no text for audio it said it had covered");
    }
  }
  if (!saved.vocabularyIdentity) return discard("it predates recording which vocabulary produced it");
  if (*saved.vocabularyIdentity != vocabularyIdentity) return discard("your vocabulary changed since it was last built");
  return {ReuseVerdict::Kind::reusable, {}};
}

AssistTranscript buildMeetingSoFar(const MeetingSoFarRun& run) {
  const auto lock = requestLock(run.documentID);
  std::unique_lock<std::mutex> turn(*lock);

  std::map<ChunkSource, std::int64_t> recorded;
  for (const auto& row : kChannels) recorded[row.channel] = run.recordedSamples(row.channel);
  const auto loaded = LiveTranscriptStore::load(run.documentID);
  const ReuseVerdict verdict = reuseCheck(loaded, run.sessionID, run.minimumTail, recorded, run.vocabularyIdentity);

  RunState state{run, {}, {}, {}};
  if (verdict.kind == ReuseVerdict::Kind::reusable) state.channels = std::get<LiveTranscript>(loaded).channels;
  std::vector<std::string> notes;
  if (!run.vocabularyAvailable) {
    notes.emplace_back(
        "Your vocabulary file couldn\u2019t be read, so this transcript was built WITHOUT your custom terms.");
  }
  if (verdict.kind == ReuseVerdict::Kind::discard) {
    notes.push_back("Rebuilt this meeting's transcript from the full recording \u2014 " + verdict.reason + ".");
    state.reuse.rebuilt = true;
  }
  for (const auto& row : kChannels) {
    if (!state.processChannel(row, recorded[row.channel])) return AssistTranscript::cancelled();
  }
  state.save();

  const std::string text = renderTranscript(interleaveChannels({ChunkSource::you, ChunkSource::others}, state.channels),
                                            {{ChunkSource::you, "You"}, {ChunkSource::others, "Others"}});
  if (text.empty()) {
    if (!state.failures.empty()) return AssistTranscript::failed(state.failures.front());
    return AssistTranscript::nothingRecorded();
  }
  for (const auto& row : kChannels) {
    auto found = state.channels.find(row.name);
    if (found == state.channels.end() || found->second.text().empty()) notes.emplace_back(row.silentNote);
  }
  if (!state.failures.empty()) {
    notes.push_back("Some of the audio could not be transcribed (" + state.failures.front() +
                    ") \u2014 this covers the rest.");
  }
  return {AssistTranscript::Kind::ready, text, std::move(notes), state.reuse, {}};
}

std::function<std::vector<LiveTranscript::Utterance>(std::vector<float>)> windowTranscription(
    std::shared_ptr<Transcriber> transcriber, std::string documentID, std::string language,
    VocabularySnapshot vocabulary) {
  return [transcriber, documentID, language, vocabulary](std::vector<float> samples) {
    const PCMBuffer buffer{std::move(samples), AudioFormat::pcm16kMono()};
    const auto segments = transcriber->transcribeBatch(buffer, DocumentID(documentID), LanguageHint{Language(language)});
    std::vector<LiveTranscript::Utterance> utterances;
    for (const auto& segment : segments) {
      std::string text = text::trimmingWhitespaceAndNewlines(segment.text);
      if (text.empty()) continue;
      if (!vocabulary.isEmpty()) text = vocabulary.apply(text);
      utterances.push_back({segment.tsStart.value_or(0), std::move(text)});
    }
    return utterances;
  };
}

AssistTranscript transcriptOfMeetingSoFar(const MeetingSoFarServices& services) {
  MeetingLiveAudio& audio = *services.audio;
  const auto documentID = audio.documentID();
  if (!documentID) return AssistTranscript::nothingRecorded();
  const auto sessionID = audio.sessionID();
  if (!sessionID) return AssistTranscript::failed("this meeting has no durable recording on disk");
  const std::string language = services.dictationLanguage();
  const VocabularySnapshot vocabulary = services.vocabulary();
  MeetingSoFarRun run;
  run.documentID = *documentID;
  run.sessionID = *sessionID;
  run.recordedSamples = [&audio](ChunkSource channel) { return audio.recordedSamples(channel); };
  run.samples = [&audio](ChunkSource channel, std::int64_t from, std::int64_t to) {
    return audio.samples(channel, from, to);
  };
  run.transcribe = windowTranscription(services.transcriber, *documentID, language, vocabulary);
  run.vocabularyAvailable = vocabulary.isAvailable();
  run.vocabularyIdentity = vocabulary.identity();
  return buildMeetingSoFar(run);
}

}  // namespace tessary::live
