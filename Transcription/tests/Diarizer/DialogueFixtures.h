// Scripted dialogues of espeak-ng voices with known speaker turns, and the
// diarization error rate of a set of turns against them. Shared by the
// diarizer's tests and its quality benchmark.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Capture/Decoding/FileDecoding.h"
#include "Transcription/Diarizer/DiarizationValues.h"

namespace tessary::diarizer::testing {

namespace fs = std::filesystem;

inline constexpr int kRate = 16000;
inline constexpr double kCollar = 0.25;
inline constexpr double kFrame = 0.01;

struct Voice {
  const char* name;
  int pitch;
  int rate = 165;  // words per minute
};

// Distinct variants and pitches, as different people would be.
inline constexpr Voice kVoices[] = {{"en-us+m3", 40}, {"en-us+f4", 70}, {"en-gb+m7", 25},
                                    {"en-us+f2", 55}, {"en-gb+m1", 50}, {"en-us+f5", 85}};

inline constexpr const char* kLines[] = {
    "Good morning everyone, thanks for joining the call today.",
    "Let us start with the budget for the next quarter.",
    "I think we should move the launch to the end of March.",
    "That sounds reasonable, but the design team needs more time.",
    "Can you send me the latest numbers after the meeting?",
    "Sure, I will put them in the shared folder this afternoon.",
    "We also have to decide who is going to lead the migration.",
    "I can take that on if nobody else wants it.",
    "Great. What about the customer interviews we planned?",
    "Three of them are done and two more are booked for Friday.",
    "The feedback so far has been mostly positive.",
    "One customer asked for a simpler export feature.",
    "Let us add that to the list for the next planning session.",
    "Do we have any risks we should talk about now?",
    "The main risk is the dependency on the payment provider.",
    "They promised a new version of their interface next month.",
    "If it slips, we can still ship with the old one.",
    "Okay, I will write that down as a fallback.",
    "Is there anything else before we wrap up?",
    "No, I think we covered everything. Thank you all.",
};

// Pauses between turns; the short ones fall inside one speech region.
inline constexpr double kGaps[] = {0.5, 0.15, 0.8, 0.3, 0.1, 0.6, 0.2, 0.4};

struct ReferenceTurn {
  int speaker;
  double start;
  double end;
};

struct Dialogue {
  std::vector<float> samples;
  std::vector<ReferenceTurn> reference;
  int speakers = 0;
  double seconds() const { return static_cast<double>(samples.size()) / kRate; }
};

class Workspace {
 public:
  Workspace() {
    std::string folder = (fs::temp_directory_path() / "tessary-diar-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
    path_ = folder;
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline Workspace& workspace() {
  static Workspace folder;
  return folder;
}

inline std::vector<float> speak(const Voice& voice, const std::string& words) {
  static int counter = 0;
  const fs::path wav = workspace().path() / ("turn" + std::to_string(counter++) + ".wav");
  const std::string command = std::string("espeak-ng -v ") + voice.name + " -p " +
                              std::to_string(voice.pitch) + " -s " + std::to_string(voice.rate) + " -w '" + wav.string() + "' \"" + words +
                              "\"";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("espeak-ng failed: " + command);
  std::vector<float> samples;
  for (const PCMChunk& chunk : AudioPCM::decodeFile(wav)) {
    samples.insert(samples.end(), chunk.samples.begin(), chunk.samples.end());
  }
  fs::remove(wav);
  // The synthesiser's own lead-in and tail silence is not speech.
  const auto loud = [](float s) { return std::abs(s) > 1e-3f; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  if (first >= last) return {};
  return {first, last};
}

inline void writeRaw(const fs::path& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::vector<float> readRaw(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::vector<float> samples(static_cast<std::size_t>(in.tellg()) / sizeof(float));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  return samples;
}

inline void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Samples through a shell tool that reads raw 32-bit floats from its first
// argument and writes them to its second. Same length as the input: the reverb tail and codec padding are cut, a short
// decode is padded with silence.
inline std::vector<float> throughTool(const std::vector<float>& samples, const std::string& tool) {
  const fs::path in = workspace().path() / "tool-in.f32";
  const fs::path out = workspace().path() / "tool-out.f32";
  writeRaw(in, samples);
  run(tool + " '" + in.string() + "' '" + out.string() + "'");
  std::vector<float> result = readRaw(out);
  fs::remove(in);
  fs::remove(out);
  result.resize(samples.size(), 0.0f);
  return result;
}

// `turns` turns among `speakers` voices starting at voice `firstVoice`; the
// speaker order is a fixed, irregular walk (not a strict rotation).
inline Dialogue makeDialogue(int speakers, int firstVoice, int turns, int seed) {
  Dialogue dialogue;
  dialogue.speakers = speakers;
  dialogue.samples.assign(kRate / 2, 0.0f);
  int speaker = 0;
  unsigned walk = 2654435761u * static_cast<unsigned>(seed + 1);
  for (int turn = 0; turn < turns; ++turn) {
    if (turn > 0 && speakers > 1) {
      walk = walk * 1664525u + 1013904223u;
      // Everyone speaks early; later turns go to any other speaker.
      const int step =
          turn < speakers ? 1 : 1 + static_cast<int>((walk >> 16) % static_cast<unsigned>(speakers - 1));
      speaker = (speaker + step) % speakers;
    }
    const Voice& voice = kVoices[(firstVoice + speaker) % std::size(kVoices)];
    const int sentences = 1 + (turn + seed) % 2;
    std::string words;
    for (int s = 0; s < sentences; ++s) {
      words += std::string(kLines[(turn * 3 + s + seed * 5) % std::size(kLines)]) + " ";
    }
    const std::vector<float> speech = speak(voice, words);
    const double start = static_cast<double>(dialogue.samples.size()) / kRate;
    dialogue.samples.insert(dialogue.samples.end(), speech.begin(), speech.end());
    dialogue.reference.push_back({speaker, start, static_cast<double>(dialogue.samples.size()) / kRate});
    const double gap = kGaps[(turn + seed) % std::size(kGaps)];
    dialogue.samples.insert(dialogue.samples.end(), static_cast<std::size_t>(gap * kRate), 0.0f);
  }
  dialogue.samples.insert(dialogue.samples.end(), kRate / 2, 0.0f);
  return dialogue;
}

inline const std::vector<Dialogue>& dialogues(int speakers) {
  static std::map<int, std::vector<Dialogue>> made;
  auto& list = made[speakers];
  if (list.empty()) {
    for (int seed = 0; seed < 3; ++seed)
      list.push_back(makeDialogue(speakers, seed * 2 + speakers, 14, seed));
  }
  return list;
}

struct Score {
  double scored = 0;  // reference speech seconds outside the collars
  double missed = 0;
  double falseAlarm = 0;
  double confusion = 0;
};

// Frame-level scoring with the best one-to-one mapping of hypothesis labels to
// reference speakers (exhaustive for the small numbers here).
inline Score score(const Dialogue& dialogue, const std::vector<SpeakerTurn>& turns) {
  const auto frames = static_cast<std::size_t>(dialogue.seconds() / kFrame) + 1;
  std::vector<int> reference(frames, -1), hypothesis(frames, -1);
  std::vector<bool> excluded(frames, false);
  const auto index = [&](double seconds) {
    return std::min(frames, static_cast<std::size_t>(std::max(0.0, std::round(seconds / kFrame))));
  };
  for (const auto& turn : dialogue.reference) {
    for (std::size_t f = index(turn.start); f < index(turn.end); ++f) reference[f] = turn.speaker;
    for (double edge : {turn.start, turn.end}) {
      for (std::size_t f = index(edge - kCollar); f < index(edge + kCollar); ++f) excluded[f] = true;
    }
  }
  std::map<std::string, int> labels;
  for (const auto& turn : turns) {
    const int label = labels.emplace(turn.speaker, static_cast<int>(labels.size())).first->second;
    for (std::size_t f = index(turn.start); f < index(turn.end); ++f) hypothesis[f] = label;
  }
  const int found = static_cast<int>(labels.size());
  std::vector<std::vector<double>> overlap(
      static_cast<std::size_t>(found), std::vector<double>(static_cast<std::size_t>(dialogue.speakers), 0.0));
  Score s;
  for (std::size_t f = 0; f < frames; ++f) {
    if (excluded[f]) continue;
    if (reference[f] >= 0) s.scored += kFrame;
    if (reference[f] >= 0 && hypothesis[f] < 0) s.missed += kFrame;
    if (reference[f] < 0 && hypothesis[f] >= 0) s.falseAlarm += kFrame;
    if (reference[f] >= 0 && hypothesis[f] >= 0) {
      overlap[static_cast<std::size_t>(hypothesis[f])][static_cast<std::size_t>(reference[f])] += kFrame;
    }
  }
  // Best mapping: try every assignment of hypothesis labels to distinct references.
  double best = 0;
  std::vector<int> assignment(static_cast<std::size_t>(found), -1);
  std::vector<bool> used(static_cast<std::size_t>(dialogue.speakers), false);
  const auto search = [&](auto&& self, std::size_t h, double total) -> void {
    if (h == assignment.size()) {
      best = std::max(best, total);
      return;
    }
    self(self, h + 1, total);  // unmapped
    for (std::size_t r = 0; r < used.size(); ++r) {
      if (used[r]) continue;
      used[r] = true;
      self(self, h + 1, total + overlap[h][r]);
      used[r] = false;
    }
  };
  if (found <= 9) search(search, 0, 0.0);
  double matched = 0;
  for (const auto& row : overlap) matched += std::accumulate(row.begin(), row.end(), 0.0);
  s.confusion = matched - best;
  return s;
}

}  // namespace tessary::diarizer::testing
