#include "Transcription/Diarizer/PopulationStatistics.h"

namespace tessary::diarizer::population {

// Measured over 1.5 s windows of six synthetic voices of different variants
// and pitches (about 1,100 windows); the default feature settings. The two
// pitch values come from the training tool's windows.
const std::vector<double>& mean() {
  static const std::vector<double> values = {
      -5.398,  -0.593,  2.655,   -3.967,  -1.86,   -1.74,   -2.428,  -0.1858, -1.361, 0.2085, -1.654, -0.4066,
      -0.9341, -0.7037, -0.9297, -0.4934, -0.4466, -0.1986, -0.1046, -0.3307, 7.697,  4.393,  5.458,  3.924,
      3.705,   3.592,   3.265,   2.523,   2.077,   2.09,    2.105,   1.941,   1.858,  1.762,  1.575,  1.469,
      1.456,   1.445,   1.317,   1.188,   2.15,    1.242,   1.367,   1.033,   1.041,  0.9875, 0.9191, 0.7779,
      0.632,   0.6379,  0.6289,  0.5741,  0.5576,  0.5342,  0.4524,  0.4108,  0.4011, 0.4122, 0.3767, 0.342,
      // log pitch: mean, spread (the training tool's voices)
      4.723, 0.09598};
  return values;
}

const std::vector<double>& scale() {
  static const std::vector<double> values = {
      4.032,  1.202,  2.046,  2.325,  1.684,  2.351,   1.499,   0.797,   0.8611,  0.8748, 1.439,   0.9351,
      1.347,  1.407,  0.5512, 0.9417, 1.1,    1.433,   1.516,   1.222,   2.149,   0.6093, 1.217,   0.9467,
      0.8112, 0.9787, 0.8413, 0.5262, 0.5185, 0.4608,  0.3359,  0.3932,  0.4287,  0.2807, 0.3532,  0.346,
      0.3256, 0.4305, 0.2967, 0.2119, 0.5738, 0.1895,  0.3167,  0.2267,  0.2122,  0.2599, 0.2494,  0.1439,
      0.1551, 0.1283, 0.1041, 0.121,  0.1213, 0.09134, 0.09005, 0.07176, 0.05823, 0.1049, 0.08884, 0.059,
      0.2636, 0.06023};
  return values;
}

}  // namespace tessary::diarizer::population
