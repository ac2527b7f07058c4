// The whole identify, rename-and-learn and recognise flow on a real index
// database, real audio (espeak-ng voices taking turns) and the real diarizer,
// whose model folder lives in the test's own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Capture/Decoding/FileDecoding.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "SpeakerTestSupport.h"
#include "Transcription/Diarizer/DiarizationArtifacts.h"
#include "Transcription/Diarizer/SpeakerDiarizationBackend.h"

namespace tessary::speakers::testing {
namespace {

struct Voice {
  const char* variant;
  int pitch;
};
constexpr Voice kAda{"en-us+m3", 40};
constexpr Voice kBo{"en-us+f4", 70};
constexpr Voice kCy{"en-us+f5", 85};

const char* const kSentences[] = {
    "Good morning everyone, thanks for joining the call today.",
    "Let us start with the budget for the next quarter, it is tight.",
    "I think we should move the launch to the end of March.",
    "That sounds reasonable, but the design team needs more time.",
    "Can you send me the latest numbers after the meeting please?",
    "Sure, I will put them in the shared folder this afternoon.",
    "We also have to decide who is going to lead the migration.",
    "I can take that on if nobody else wants to do it.",
};

struct Turn {
  const Voice* voice;
  double start;
  double end;
};

struct Dialogue {
  std::vector<float> samples;
  std::vector<Turn> turns;
};

class SpeakerFlowsTest : public SpeakerLibraryTest {
 protected:
  void SetUp() override {
    if (std::system("espeak-ng --version > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "espeak-ng is not installed";
  }

  std::vector<float> speak(const Voice& voice, const std::string& words) {
    const auto wav = folder_.path() / ("turn" + std::to_string(spoken_++) + ".wav");
    const std::string command = std::string("espeak-ng -v ") + voice.variant + " -p " +
                                std::to_string(voice.pitch) + " -s 165 -w '" + wav.string() + "' \"" + words +
                                "\"";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("espeak-ng failed");
    std::vector<float> samples = decodeAudioFile(wav).samples;
    const auto loud = [](float s) { return std::abs(s) > 1e-3f; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>{};
  }

  // The voices take turns in this order, each saying one or two sentences,
  // with short pauses between them.
  Dialogue dialogue(const std::vector<const Voice*>& order, int offset) {
    Dialogue result;
    result.samples.assign(8000, 0.0f);
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::string words = kSentences[(i + offset) % std::size(kSentences)];
      if ((i + offset) % 2 == 0)
        words += std::string(" ") + kSentences[(i + offset + 3) % std::size(kSentences)];
      const std::vector<float> speech = speak(*order[i], words);
      const double start = static_cast<double>(result.samples.size()) / 16000;
      result.samples.insert(result.samples.end(), speech.begin(), speech.end());
      result.turns.push_back({order[i], start, static_cast<double>(result.samples.size()) / 16000});
      result.samples.insert(result.samples.end(), 16000 * (3 + i % 3) / 10, 0.0f);
    }
    return result;
  }

  // A recording of the dialogue: its audio, and one unlabelled line per turn.
  DocumentID record(const Dialogue& dialogue) {
    std::vector<Segment> lines;
    for (std::size_t i = 0; i < dialogue.turns.size(); ++i) {
      lines.push_back(
          line(std::nullopt, dialogue.turns[i].start, dialogue.turns[i].end, "turn " + std::to_string(i)));
    }
    const DocumentID id = addRecording(std::move(lines));
    writeAudio(id, dialogue.samples);
    return id;
  }

  // The voice that talks longest during the line.
  static const Voice* voiceAt(const Dialogue& dialogue, const Segment& segment) {
    const Voice* best = nullptr;
    double longest = 0;
    for (const Turn& turn : dialogue.turns) {
      const double overlap =
          std::min(turn.end, segment.tsEnd.value_or(0)) - std::max(turn.start, segment.tsStart.value_or(0));
      if (overlap > longest) {
        longest = overlap;
        best = turn.voice;
      }
    }
    return best;
  }

  // The label each voice's lines carry; fails when one voice has two labels
  // or two voices share one.
  std::map<const Voice*, std::string> labelsByVoice(const DocumentID& id, const Dialogue& dialogue) {
    std::map<const Voice*, std::string> labels;
    std::map<std::string, const Voice*> voices;
    for (const Segment& segment : linesOf(id)) {
      const Voice* voice = voiceAt(dialogue, segment);
      const std::string label = segment.speaker.value_or("(none)");
      EXPECT_EQ(labels.emplace(voice, label).first->second, label) << segment.text;
      EXPECT_EQ(voices.emplace(label, voice).first->second, voice) << segment.text;
    }
    return labels;
  }

  template <class F>
  decltype(auto) withModels(F&& body) {
    return DiarizationArtifacts::rootOverride().withValue(folder_.path() / "models", std::forward<F>(body));
  }

  SpeakerServices realServices() {
    SpeakerServices real = services();
    real.diarization = std::make_shared<DiarizationService>(
        std::make_shared<SpeakerDiarizationBackend>(SpeakerDiarizationBackend::Options{scheduler_}));
    real.currentIdentity = nullptr;  // the identity of the model files in the test's folder
    return real;
  }

  std::shared_ptr<ResourceScheduler> scheduler_ = ResourceScheduler::create();
  int spoken_ = 0;
};

TEST_F(SpeakerFlowsTest, TwoVoicesAreToldApartNamedLearnedAndRecognisedLater) {
  withModels([&] {
    SpeakerOperations speakers(realServices());

    const Dialogue first = dialogue({&kAda, &kBo, &kAda, &kBo, &kAda, &kBo}, 0);
    const DocumentID meeting = record(first);
    EXPECT_EQ(speakers.identifySpeakers(meeting, 2), DiarizationOutcome::committed(2, 2));
    auto labels = labelsByVoice(meeting, first);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[&kAda], "Speaker 1");  // numbered by first appearance
    EXPECT_EQ(labels[&kBo], "Speaker 2");

    const SpeakerRenameResult renamed = speakers.renameSpeaker(meeting, "Speaker 1", "Ada", true);
    EXPECT_EQ(renamed,
              (SpeakerRenameResult{SpeakerMutation::committed(3), false, VoiceEnrolment::learned()}));
    EXPECT_EQ(speakers.voiceprints().recognisableVoiceNames(), std::set<std::string>{"ada"});

    // A later recording with other sentences: Ada is recognised, Bo is not.
    const Dialogue second = dialogue({&kBo, &kAda, &kBo, &kAda, &kBo}, 3);
    const DocumentID later = record(second);
    EXPECT_EQ(speakers.identifySpeakers(later, 2), DiarizationOutcome::committed(2, 2));
    labels = labelsByVoice(later, second);
    EXPECT_EQ(labels[&kAda], "Ada");
    EXPECT_EQ(labels[&kBo], "Speaker 1");
  });
}

TEST_F(SpeakerFlowsTest, ThreeVoicesWithTwoEnrolledGetTheirNames) {
  withModels([&] {
    SpeakerOperations speakers(realServices());
    const Dialogue first = dialogue({&kAda, &kBo, &kCy, &kBo, &kAda, &kCy, &kAda}, 1);
    const DocumentID meeting = record(first);
    EXPECT_EQ(speakers.identifySpeakers(meeting, 3), DiarizationOutcome::committed(3, 3));
    auto labels = labelsByVoice(meeting, first);
    ASSERT_EQ(labels.size(), 3u);

    EXPECT_EQ(speakers.enrolSpeakerVoice(meeting, labels[&kAda], "Ada"), VoiceEnrolment::learned());
    EXPECT_EQ(speakers.enrolSpeakerVoice(meeting, labels[&kBo], "Bo"), VoiceEnrolment::learned());
    const VoiceIdentification named = speakers.identifyKnownVoices(meeting);
    EXPECT_EQ(named.named,
              (std::map<std::string, std::string>{{labels[&kAda], "Ada"}, {labels[&kBo], "Bo"}}));
    labels = labelsByVoice(meeting, first);
    EXPECT_EQ(labels[&kAda], "Ada");
    EXPECT_EQ(labels[&kBo], "Bo");
    EXPECT_TRUE(VoiceprintStore::isGenericLabel(labels[&kCy]));
  });
}

}  // namespace
}  // namespace tessary::speakers::testing
