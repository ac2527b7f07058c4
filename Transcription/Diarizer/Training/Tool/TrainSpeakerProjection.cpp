// Trains the diarizer's speaker projection. It makes its own training set:
// espeak-ng voices of variants, accents and pitches that neither the tuning
// dialogues nor the held-out benchmark dialogues use, each in two recordings
// under varied conditions (clean, a room with noise, MP3), cut into the
// diarizer's own windows. For each requested size it trains a projection and
// reports the diarization error and the voiceprint separation on the tuning
// dialogues, whose voices are not in the training set; the first size is
// written out as DefaultSpeakerProjection.cpp when --write is given.
//
//   tessary_diarizer_training [--write FILE] [--shrink S] [--cache FILE] [--penalty P] SIZE...
//   tessary_diarizer_training [--penalty P] --develop
//
// --develop measures the shipped parameters instead: speakers found and
// diarization error on development dialogues (training variants under other
// accents, pitches and rates, in the held-out benchmark's conditions) and on
// the tuning dialogues, so that count rules can be chosen without the
// held-out voices.
//
// The tuning dialogues are diarized with the threshold of "TESSARY_DIAR_THRESHOLD" when set
// and with the count penalty P when given.
//
// Needs espeak-ng, sox and ffmpeg.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Files/AtomicFile.h"
#include "Transcription/Diarizer/ClusteringThreshold.h"
#include "Transcription/Diarizer/Diarizer.h"
#include "Transcription/Diarizer/SpeakerDiarizationBackend.h"
#include "Transcription/Diarizer/SpeakerVectors.h"
#include "Transcription/Diarizer/SpeechRegions.h"
#include "Transcription/Diarizer/Training/LinearDiscriminant.h"
#include "Transcription/tests/Diarizer/DialogueFixtures.h"
#include "bench/HeldOutDialogues.h"

namespace {

using namespace tessary;
using namespace tessary::diarizer;
using namespace tessary::diarizer::testing;

// Variants of espeak-ng's voice list, without the tuning voices (m1, m3, m7,
// f2, f4, f5), the held-out benchmark's (Annie, Andy, AnxiousAndy, klatt3,
// Alicia, Michael, linda, grandpa, belinda, Andrea, Mike) and the whispering
// or robotic ones.
constexpr const char* kVariants[] = {
    "Alex",   "Denis",   "Diogo",   "Gene",      "Gene2",    "Henrique", "Hugo",   "Jacky",   "Lee",     "Marco",
    "Mario",  "Nguyen",  "Storm",   "adam",      "anika",    "announcer", "antonio", "aunty",  "benjamin", "boris",
    "caleb",  "david",   "ed",      "edward",    "edward2",  "f1",       "f3",     "fast",    "grandma", "gustave",
    "iven",   "iven2",   "iven3",   "iven4",     "john",     "kaukovalta", "klatt", "klatt2",  "klatt4",  "klatt5",
    "klatt6", "m2",      "m4",      "m5",        "m6",       "m8",       "marcelo", "max",    "michel",  "miguel",
    "norbert", "pablo",  "paul",    "pedro",     "quincy",   "rob",      "robert", "sandro",  "shelby",  "steph",
    "steph2", "steph3",  "travis",  "victor",    "zac"};
// English accents that no held-out dialogue speaks (other languages' voices
// would pull the centre of the projection away from English speech).
constexpr const char* kAccents[] = {"en-us", "en-gb"};

constexpr const char* kSentences[] = {
    "The train to the coast leaves every hour from the north platform.",
    "Please remember to water the plants while I am away next week.",
    "Our neighbours painted their fence a rather bright shade of green.",
    "He read the whole report twice before he signed the last page.",
    "It rained all morning, so the match was moved to the afternoon.",
    "She keeps a small notebook for ideas that come to her at night.",
    "The bakery on the corner sells bread until seven in the evening.",
    "We walked along the river and counted eleven swans on the water.",
    "Could you check whether the printer on the second floor works?",
    "The museum opens a new exhibition about old maps in the spring.",
    "My brother fixed the bicycle with a spoon and a piece of wire.",
    "They found the keys under a pile of newspapers in the kitchen.",
    "A warm cup of tea is the best cure for a long and cold journey.",
    "The children built a tower of blocks taller than the sofa.",
    "Nobody expected the quiet student to win the chess tournament.",
    "If the bridge is closed, we will have to drive around the lake.",
};

struct TrainingVoice {
  Voice voice;
  std::string name;
};

std::vector<TrainingVoice> trainingVoices() {
  static std::vector<std::string> names;  // Voice keeps a pointer to its name
  std::vector<TrainingVoice> list;
  const std::size_t variants = std::size(kVariants);
  names.reserve(2 * variants);
  for (std::size_t copy = 0; copy < 2; ++copy) {
    for (std::size_t v = 0; v < variants; ++v) {
      const std::size_t i = copy * variants + v;
      names.push_back(std::string(kAccents[(v + copy) % std::size(kAccents)]) + "+" + kVariants[v]);
      const int pitch = 25 + static_cast<int>((i * 37 + copy * 23) % 61);
      const int rate = 135 + static_cast<int>((i * 53) % 61);
      list.push_back({Voice{names.back().c_str(), pitch, rate}, names.back() + "/" + std::to_string(pitch)});
    }
  }
  return list;
}

// Recording conditions unlike the held-out set's own settings.
std::vector<float> inCondition(std::vector<float> samples, int condition) {
  const std::string raw = "-t f32 -r 16000 -c 1 ";
  const std::string seconds = std::to_string(static_cast<double>(samples.size()) / kRate + 1);
  const auto room = [&](const std::string& reverb, const std::string& noise) {
    return throughTool(samples, "f() { sox -R " + raw + "\"$1\" " + raw + "\"$2\" reverb " + reverb +
                                    " && sox -R -n " + raw + "\"$2.noise\" synth " + seconds + " " + noise +
                                    " && sox -R -m " + raw + "\"$2\" " + raw + "\"$2.noise\" " + raw +
                                    "\"$2.mix\" && mv \"$2.mix\" \"$2\" && rm \"$2.noise\"; }; f");
  };
  const auto mp3 = [&](const std::string& rate) {
    const std::string f = "-f f32le -ar 16000 -ac 1";
    return throughTool(samples, "f() { ffmpeg -nostdin -loglevel error -y " + f + " -i \"$1\" -c:a libmp3lame -b:a " +
                                    rate + " \"$2.mp3\" && ffmpeg -nostdin -loglevel error -y -i \"$2.mp3\" " + f +
                                    " \"$2\" && rm \"$2.mp3\"; }; f");
  };
  switch (condition % 5) {
    case 1: return room("60 40 70", "pinknoise vol 0.01");
    case 2: return mp3("40k");
    case 3: samples = room("20 60 25", "whitenoise vol 0.004"); return mp3("56k");
    case 4: for (float& s : samples) s *= 0.2f; return samples;
    default: return samples;
  }
}

// The diarizer's raw window statistics of a recording.
std::vector<std::vector<double>> windowStatistics(const std::vector<float>& samples, const DiarizerParameters& p) {
  const MelCepstrum cepstrum(p.features);
  const FrameMatrix frames = cepstrum.compute(samples);
  const SpeakerVectors vectors(p);
  const auto& g = p.segmentation;
  std::vector<std::vector<double>> out;
  const auto add = [&](double start, double end) {
    const auto [first, last] = cepstrum.framesBetween(start, end, frames.rows);
    if (last <= first) return;
    out.push_back(vectors.statistics(frames, first, last));
  };
  for (const auto& region : speechRegions(samples, g, p.features.sampleRate)) {
    if (region.duration() < g.minimumWindowSeconds) continue;
    if (region.duration() <= g.windowSeconds) {
      add(region.start, region.end);
      continue;
    }
    for (double start = region.start; start < region.end - g.windowSeconds; start += g.stepSeconds)
      add(start, start + g.windowSeconds);
    add(region.end - g.windowSeconds, region.end);
  }
  return out;
}

struct TrainingSet {
  std::vector<std::vector<double>> vectors;
  std::vector<int> labels;
};

TrainingSet makeTrainingSet(const DiarizerParameters& plain) {
  TrainingSet set;
  const auto voices = trainingVoices();
  for (std::size_t c = 0; c < voices.size(); ++c) {
    for (int recording = 0; recording < 2; ++recording) {
      std::vector<float> samples(kRate / 2, 0.0f);
      for (int s = 0; s < 4; ++s) {
        const auto speech = speak(voices[c].voice, kSentences[(c * 5 + static_cast<std::size_t>(recording * 4 + s)) %
                                                             std::size(kSentences)]);
        samples.insert(samples.end(), speech.begin(), speech.end());
        samples.insert(samples.end(), kRate * 3 / 10, 0.0f);
      }
      samples.insert(samples.end(), kRate / 2, 0.0f);
      samples = inCondition(std::move(samples), static_cast<int>(c) * 2 + recording);
      for (auto& v : windowStatistics(samples, plain)) {
        set.vectors.push_back(std::move(v));
        set.labels.push_back(static_cast<int>(c));
      }
    }
    std::cerr << "\rvoices " << c + 1 << "/" << voices.size() << std::flush;
  }
  std::cerr << "\n";
  return set;
}

void saveSet(const TrainingSet& set, const std::string& path) {
  std::ofstream out(path);
  out << std::setprecision(17);
  for (std::size_t i = 0; i < set.vectors.size(); ++i) {
    out << set.labels[i];
    for (double x : set.vectors[i]) out << ' ' << x;
    out << '\n';
  }
}

std::optional<TrainingSet> loadSet(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  TrainingSet set;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int label = 0;
    fields >> label;
    std::vector<double> v;
    for (double x; fields >> x;) v.push_back(x);
    set.labels.push_back(label);
    set.vectors.push_back(std::move(v));
  }
  return set;
}

// Diarization error and speaker count over the tuning dialogues of two to four speakers.
void reportTuning(const DiarizerParameters& p) {
  for (int speakers = 2; speakers <= 4; ++speakers) {
    for (const bool counted : {false, true}) {
      Score total;
      int right = 0;
      for (const Dialogue& dialogue : dialogues(speakers)) {
        DiarizerConfig config;
        config.clusteringThreshold = clusteringThresholdFromEnvironment();
        if (counted) config.numberOfSpeakers = speakers;
        Diarizer diarizer(config);
        diarizer.useParameters(p);
        const auto turns = SpeakerDiarizationBackend::turnsOf(diarizer.process(dialogue.samples).segments);
        const Score s = score(dialogue, turns);
        total.scored += s.scored;
        total.missed += s.missed;
        total.falseAlarm += s.falseAlarm;
        total.confusion += s.confusion;
        std::set<std::string> names;
        for (const auto& turn : turns) names.insert(turn.speaker);
        right += static_cast<int>(names.size()) == speakers;
      }
      std::printf("  %d speakers%s: DER %.1f%% (miss %.1f, fa %.1f, conf %.1f), count right %d/3\n", speakers,
                  counted ? " counted" : "", 100 * (total.missed + total.falseAlarm + total.confusion) / total.scored,
                  100 * total.missed / total.scored, 100 * total.falseAlarm / total.scored,
                  100 * total.confusion / total.scored, right);
    }
  }
}

// Voiceprints of the tuning voices: enrolled from one text, probed with
// another; the median distance to its own enrolment and to the nearest other
// voice, and how many fall under the match threshold of 0.65.
void reportVoiceprints(const DiarizerParameters& p) {
  DiarizerConfig config;
  config.exposeChunkEmbeddings = true;
  Diarizer diarizer(config);
  diarizer.useParameters(p);
  const auto embed = [&](const Voice& voice, int first) {
    const std::string words = std::string(kLines[first]) + " " + kLines[first + 1] + " " + kLines[first + 2];
    return *SpeakerDiarizationBackend::meanChunkEmbedding(diarizer.process(speak(voice, words)).chunkEmbeddings);
  };
  std::vector<std::vector<float>> enrolled, probes;
  for (const Voice& voice : kVoices) {
    enrolled.push_back(embed(voice, 0));
    probes.push_back(embed(voice, 10));
  }
  std::vector<double> own, other;
  int knownRight = 0, unknownNamed = 0;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    double nearest = 2;
    std::size_t best = 0;
    double bestDistance = 2;
    for (std::size_t j = 0; j < enrolled.size(); ++j) {
      double dot = 0;
      for (std::size_t k = 0; k < probes[i].size(); ++k) dot += static_cast<double>(probes[i][k]) * enrolled[j][k];
      const double distance = 1 - dot;
      if (distance < bestDistance) bestDistance = distance, best = j;
      if (j == i)
        own.push_back(distance);
      else
        nearest = std::min(nearest, distance);
    }
    other.push_back(nearest);
    knownRight += best == i && bestDistance <= 0.65;
    unknownNamed += nearest <= 0.65;
  }
  std::sort(own.begin(), own.end());
  std::sort(other.begin(), other.end());
  std::printf(
      "  voiceprints: own %.3f, nearest other %.3f (medians); known named %zu/%zu, unknown named %d/%zu\n",
      own[own.size() / 2], other[other.size() / 2], static_cast<std::size_t>(knownRight), probes.size(),
      unknownNamed, probes.size());
}

// Development dialogues in the manner of the held-out benchmark (levels,
// unequal shares, room, MP3) but spoken by training voices under other
// accents, pitches and rates: for choosing the diarizer's count rule without
// looking at the held-out voices.
const std::vector<Dialogue>& developmentDialogues() {
  static const std::vector<Dialogue> made = [] {
    static std::vector<std::string> names;
    names.reserve(64);
    constexpr const char* accents[] = {"en-029", "en-gb-scotland", "en-us-nyc", "en-gb-x-rp",
                                       "en-gb-x-gbclan"};
    const auto voice = [&](int i, bool low) {
      names.push_back(std::string(accents[i % std::size(accents)]) + "+" +
                      kVariants[(i * 17 + 3) % std::size(kVariants)]);
      const int pitch = low ? 26 + (i * 7) % 24 : 56 + (i * 11) % 32;
      return Voice{names.back().c_str(), pitch, 140 + (i * 13) % 50};
    };
    std::vector<Dialogue> list;
    int next = 0;
    const std::vector<std::vector<bool>> shapes = {{false, true},
                                                   {true, true},
                                                   {false, false},
                                                   {true, false, true},
                                                   {false, true, false},
                                                   {true, true, false},
                                                   {true, false, true, false},
                                                   {false, true, true, false},
                                                   {true, true, false, false},
                                                   {true, false, false, true},
                                                   {true, true, true, false},
                                                   {true},
                                                   {false},
                                                   {true},
                                                   {false}};
    for (std::size_t d = 0; d < shapes.size(); ++d) {
      HeldOutRecipe recipe;
      for (std::size_t s = 0; s < shapes[d].size(); ++s) {
        const double gain = -static_cast<double>((next * 5) % 10);
        const double share = 1 + static_cast<double>((next * 3) % 4) / 2;
        recipe.speakers.push_back({voice(next, shapes[d][s]), gain, share});
        ++next;
      }
      recipe.turns = 12 + 2 * static_cast<int>(shapes[d].size());
      recipe.seed = 40 + static_cast<int>(d);
      recipe.room = d % 2 == 0;
      recipe.mp3KilobitsPerSecond = d % 3 == 1 ? 32 : (d % 3 == 2 ? 24 : 0);
      list.push_back(makeHeldOutDialogue(recipe));
      std::cerr << "\rdevelopment dialogues " << d + 1 << "/" << shapes.size() << std::flush;
    }
    std::cerr << "\n";
    return list;
  }();
  return made;
}

// Diarizes `dialogue` with the count given or not; adds the error to `total`
// and returns the number of speakers found.
std::size_t diarizeScored(const DiarizerParameters& p, const Dialogue& dialogue, std::optional<int> count,
                          Score& total, double& error) {
  DiarizerConfig config;
  config.clusteringThreshold = clusteringThresholdFromEnvironment();
  config.numberOfSpeakers = count;
  Diarizer diarizer(config);
  diarizer.useParameters(p);
  const auto turns = SpeakerDiarizationBackend::turnsOf(diarizer.process(dialogue.samples).segments);
  const Score s = score(dialogue, turns);
  total.scored += s.scored;
  total.missed += s.missed;
  total.falseAlarm += s.falseAlarm;
  total.confusion += s.confusion;
  error = 100 * (s.missed + s.falseAlarm + s.confusion) / std::max(1e-9, s.scored);
  std::set<std::string> names;
  for (const auto& turn : turns) names.insert(turn.speaker);
  return names.size();
}

// Each development and tuning dialogue without and with its true count, then
// the pooled figures of each set.
void reportDevelopment(const DiarizerParameters& p) {
  const auto run = [&](const char* set, const std::vector<Dialogue>& list) {
    Score automatic, counted;
    int right = 0;
    for (std::size_t d = 0; d < list.size(); ++d) {
      const Dialogue& dialogue = list[d];
      double error = 0, countedError = 0;
      const std::size_t found = diarizeScored(p, dialogue, std::nullopt, automatic, error);
      diarizeScored(p, dialogue, dialogue.speakers, counted, countedError);
      right += static_cast<int>(found) == dialogue.speakers;
      std::printf("  %s %zu: %d speakers, found %zu, DER %.1f%% (counted %.1f%%)\n", set, d,
                  dialogue.speakers, found, error, countedError);
    }
    const auto der = [](const Score& s) { return 100 * (s.missed + s.falseAlarm + s.confusion) / s.scored; };
    std::printf("%s: count right %d/%zu, DER %.1f%% (miss %.1f, fa %.1f, conf %.1f), counted DER %.1f%%\n",
                set, right, list.size(), der(automatic), 100 * automatic.missed / automatic.scored,
                100 * automatic.falseAlarm / automatic.scored, 100 * automatic.confusion / automatic.scored,
                der(counted));
  };
  run("development", developmentDialogues());
  std::vector<Dialogue> tuning;
  for (int speakers = 2; speakers <= 4; ++speakers)
    tuning.insert(tuning.end(), dialogues(speakers).begin(), dialogues(speakers).end());
  run("tuning", tuning);
  reportVoiceprints(p);
}

std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

std::string projectionSource(const SpeakerProjection& projection, std::size_t voices, std::size_t windows,
                             double shrink) {
  std::ostringstream out;
  out << "#include \"Transcription/Diarizer/DefaultSpeakerProjection.h\"\n\nnamespace tessary::diarizer {\n\n"
      << "// Made by tessary_diarizer_training: linear discriminants of " << windows << " windows of " << voices
      << "\n// synthetic voices (shrink " << number(shrink) << ").\n"
      << "const SpeakerProjection& defaultSpeakerProjection() {\n"
      << "  static const SpeakerProjection projection{\n      {";
  for (std::size_t i = 0; i < projection.centre.size(); ++i) out << (i ? ", " : "") << number(projection.centre[i]);
  out << "},\n      {\n";
  for (const auto& row : projection.rows) {
    out << "          {";
    for (std::size_t i = 0; i < row.size(); ++i) out << (i ? ", " : "") << number(row[i]);
    out << "},\n";
  }
  out << "      }};\n  return projection;\n}\n\n}  // namespace tessary::diarizer\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string write, cache;
  bool develop = false;
  double shrink = 0.01;
  double penalty = 0;
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--write" && i + 1 < argc) write = argv[++i];
    else if (arg == "--cache" && i + 1 < argc) cache = argv[++i];
    else if (arg == "--shrink" && i + 1 < argc) shrink = std::stod(argv[++i]);
    else if (arg == "--penalty" && i + 1 < argc) penalty = std::stod(argv[++i]);
    else if (arg == "--develop") develop = true;
    else sizes.push_back(static_cast<std::size_t>(std::stoul(arg)));
  }
  if (develop) {
    // The shipped parameters, with the count penalty P when given.
    DiarizerParameters p = DiarizerParameters::defaults();
    if (penalty > 0) p.clustering.countPenalty = penalty;
    reportDevelopment(p);
    return 0;
  }
  if (sizes.empty()) {
    std::cerr << "usage: tessary_diarizer_training [--write FILE] [--shrink S] [--cache FILE] [--penalty P] SIZE...\n"
                 "       tessary_diarizer_training [--penalty P] --develop\n";
    return 2;
  }
  DiarizerParameters plain = DiarizerParameters::defaults();
  plain.embedding.projection = {};
  if (penalty > 0) plain.clustering.countPenalty = penalty;
  std::optional<TrainingSet> set;
  if (!cache.empty()) set = loadSet(cache);
  if (!set) {
    set = makeTrainingSet(plain);
    if (!cache.empty()) saveSet(*set, cache);
  }
  const std::size_t voices = std::set<int>(set->labels.begin(), set->labels.end()).size();
  {
    // The population the statistics are measured against, for reference.
    const std::size_t n = set->vectors.front().size();
    std::vector<double> sum(n, 0.0), squares(n, 0.0);
    for (const auto& v : set->vectors)
      for (std::size_t i = 0; i < n; ++i) sum[i] += v[i], squares[i] += v[i] * v[i];
    std::printf("population of the training windows (mean, spread):\n");
    for (std::size_t i = 0; i < n; ++i) {
      const double mean = sum[i] / static_cast<double>(set->vectors.size());
      std::printf(" %zu:%.4g,%.4g", i, mean,
                  std::sqrt(std::max(0.0, squares[i] / static_cast<double>(set->vectors.size()) - mean * mean)));
    }
    std::printf("\n");
  }
  // The projection works on the statistics as the diarizer normalises them.
  const SpeakerVectors normaliser(plain);
  for (auto& v : set->vectors) {
    const auto normalised = normaliser.normalised(v);
    v.assign(normalised.begin(), normalised.end());
  }
  std::printf("%zu windows of %zu voices\n", set->vectors.size(), voices);

  std::printf("no projection:\n");
  reportTuning(plain);
  reportVoiceprints(plain);
  for (const std::size_t size : sizes) {
    DiarizerParameters p = plain;
    p.embedding.projection = training::linearDiscriminant(set->vectors, set->labels, size, shrink);
    std::printf("projection to %zu values, shrink %g:\n", p.embedding.projection.rows.size(), shrink);
    reportTuning(p);
    reportVoiceprints(p);
    if (size == sizes.front() && !write.empty()) {
      files::writeFileAtomically(write, projectionSource(p.embedding.projection, voices, set->vectors.size(), shrink));
    }
  }
  return 0;
}
