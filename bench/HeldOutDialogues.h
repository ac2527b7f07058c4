// Dialogues the diarizer's statistics and thresholds never saw: other
// espeak-ng accents, variants, pitches and speaking rates, speakers at
// different levels and with unequal shares of the time, pauses of 0.3–0.9 s,
// and, per dialogue, room reverberation and noise (sox) and a low-bit-rate
// MP3 round trip (ffmpeg). Built by the benchmark itself on every run.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Transcription/tests/Diarizer/DialogueFixtures.h"

namespace tessary::diarizer::testing {

struct HeldOutSpeaker {
  Voice voice;
  double gainDecibels = 0;
  double share = 1;  // relative weight when the next speaker is drawn
};

struct HeldOutRecipe {
  std::vector<HeldOutSpeaker> speakers;
  int turns = 16;
  int seed = 0;
  bool room = false;  // reverberation and a noise floor
  int mp3KilobitsPerSecond = 0;  // 0: no MP3 round trip
};

inline constexpr double kHeldOutGaps[] = {0.3, 0.9, 0.5, 0.7, 0.4, 0.6, 0.35, 0.8};

// Names of the held-out voices for the identification figures: one person per
// distinct voice, pitch and rate.
inline std::string voiceName(const Voice& voice) {
  return std::string(voice.name) + "/" + std::to_string(voice.pitch) + "/" + std::to_string(voice.rate);
}

inline const std::vector<HeldOutRecipe>& heldOutRecipes() {
  static const std::vector<HeldOutRecipe> recipes = {
      {{{{"en-gb-scotland+Annie", 60, 150}, 0, 2}, {{"en-029+male5", 35, 180}, -8, 1}}, 14, 11, true, 0},
      {{{{"en-us-nyc+female3", 75, 140}, -4, 1}, {{"en-gb-x-rp+Andy", 45, 175}, 2, 1}}, 14, 12, false, 32},
      {{{{"en-gb-x-gbcwmd+klatt3", 50, 160}, 0, 3},
        {{"en-us+Alicia", 65, 190}, -6, 1},
        {{"en-gb-scotland+male6", 30, 150}, -2, 1.5}},
       16,
       13,
       true,
       0},
      {{{{"en-029+female5", 80, 170}, -3, 1},
        {{"en-us-nyc+Michael", 38, 155}, 0, 1},
        {{"en-gb-x-gbclan+Linda", 58, 145}, -9, 2}},
       16,
       14,
       true,
       32},
      {{{{"en-gb-x-rp+grandpa", 35, 140}, 0, 3},
        {{"en-us+Belinda", 70, 175}, -5, 1},
        {{"en-gb-x-gbcwmd+male5", 48, 185}, -1, 1.5},
        {{"en-us-nyc+female2", 88, 160}, -7, 1}},
       18,
       15,
       false,
       24},
      {{{{"en-gb-scotland+Andrea", 62, 165}, 0, 1},
        {{"en-029+Mike", 42, 150}, -4, 2},
        {{"en-gb-x-gbclan+female3", 78, 180}, -2, 1},
        {{"en-us-nyc+male7", 28, 170}, -8, 1.5}},
       18,
       16,
       true,
       32},
  };
  return recipes;
}

namespace heldout_detail {

inline std::vector<float> inRoom(const std::vector<float>& samples) {
  const std::string raw = "-t f32 -r 16000 -c 1 ";
  // A small room, then a faint brown-noise floor.
  const std::string command = "f() { sox -R " + raw + "\"$1\" " + raw + "\"$2\" reverb 35 50 40 && sox -R -n " +
                              raw + "\"$2.noise\" synth " +
                              std::to_string(static_cast<double>(samples.size()) / kRate + 1) +
                              " brownnoise vol 0.02 && sox -R -m " + raw + "\"$2\" " + raw + "\"$2.noise\" " +
                              raw + "\"$2.mix\" && mv \"$2.mix\" \"$2\" && rm \"$2.noise\"; }; f";
  return throughTool(samples, command);
}

}  // namespace heldout_detail

inline Dialogue makeHeldOutDialogue(const HeldOutRecipe& recipe) {
  using namespace heldout_detail;
  Dialogue dialogue;
  const int speakers = static_cast<int>(recipe.speakers.size());
  dialogue.speakers = speakers;
  dialogue.samples.assign(kRate / 2, 0.0f);
  unsigned walk = 2246822519u * static_cast<unsigned>(recipe.seed + 1);
  int speaker = 0;
  for (int turn = 0; turn < recipe.turns; ++turn) {
    if (turn > 0) {
      if (turn < speakers) {
        speaker = turn;  // everyone speaks early
      } else {
        // Another speaker, drawn by share.
        walk = walk * 1664525u + 1013904223u;
        double total = 0;
        for (int s = 0; s < speakers; ++s)
          if (s != speaker) total += recipe.speakers[static_cast<std::size_t>(s)].share;
        double pick = total * static_cast<double>(walk >> 8) / 16777216.0;
        int next = speaker;
        for (int s = 0; s < speakers; ++s) {
          if (s == speaker) continue;
          next = s;
          pick -= recipe.speakers[static_cast<std::size_t>(s)].share;
          if (pick < 0) break;
        }
        speaker = next;
      }
    }
    const HeldOutSpeaker& who = recipe.speakers[static_cast<std::size_t>(speaker)];
    const int sentences = 1 + (turn + recipe.seed) % 2;
    std::string words;
    for (int s = 0; s < sentences; ++s)
      words += std::string(kLines[(turn * 7 + s + recipe.seed * 3) % std::size(kLines)]) + " ";
    std::vector<float> speech = speak(who.voice, words);
    const float gain = static_cast<float>(std::pow(10.0, who.gainDecibels / 20));
    for (float& s : speech) s *= gain;
    const double start = static_cast<double>(dialogue.samples.size()) / kRate;
    dialogue.samples.insert(dialogue.samples.end(), speech.begin(), speech.end());
    dialogue.reference.push_back({speaker, start, static_cast<double>(dialogue.samples.size()) / kRate});
    const double gap = kHeldOutGaps[static_cast<std::size_t>(turn + recipe.seed) % std::size(kHeldOutGaps)];
    dialogue.samples.insert(dialogue.samples.end(), static_cast<std::size_t>(gap * kRate), 0.0f);
  }
  dialogue.samples.insert(dialogue.samples.end(), kRate / 2, 0.0f);

  float peak = 0;
  for (float s : dialogue.samples) peak = std::max(peak, std::abs(s));
  if (peak > 0.5f) {
    for (float& s : dialogue.samples) s *= 0.5f / peak;
  }
  if (recipe.room) dialogue.samples = inRoom(dialogue.samples);
  if (recipe.mp3KilobitsPerSecond > 0) {
    const std::string raw = "-f f32le -ar 16000 -ac 1";
    const std::string rate = std::to_string(recipe.mp3KilobitsPerSecond) + "k";
    dialogue.samples = throughTool(
        dialogue.samples, "f() { ffmpeg -nostdin -loglevel error -y " + raw + " -i \"$1\" -c:a libmp3lame -b:a " +
                              rate + " \"$2.mp3\" && ffmpeg -nostdin -loglevel error -y -i \"$2.mp3\" " + raw +
                              " \"$2\" && rm \"$2.mp3\"; }; f");
  }
  return dialogue;
}

inline const std::vector<Dialogue>& heldOutDialogues() {
  static const std::vector<Dialogue> made = [] {
    std::vector<Dialogue> list;
    for (const HeldOutRecipe& recipe : heldOutRecipes()) list.push_back(makeHeldOutDialogue(recipe));
    return list;
  }();
  return made;
}

}  // namespace tessary::diarizer::testing
