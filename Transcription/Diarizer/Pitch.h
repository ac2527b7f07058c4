// The voice's fundamental frequency per frame, by normalised autocorrelation
// of the signal low-passed and thinned to 4 kHz (cheap, and the pitch of
// speech lies far below 2 kHz). Pitch tells apart voices whose spectral
// envelopes are alike, as two men of similar build often are.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tessary::diarizer {

// Natural log of the pitch in hertz (60–400 Hz) of the 40 ms around each of
// the `centres` (in seconds), or 0 where the frame is not voiced.
std::vector<float> logPitch(std::span<const float> samples, int sampleRate, std::span<const double> centres);

}  // namespace tessary::diarizer
