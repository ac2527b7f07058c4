// A radix-2 fast Fourier transform, enough for short-time spectra.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace tessary::diarizer {

// In place, forward; the length must be a power of two.
void fft(std::span<std::complex<float>> data);

// |X[k]|² for k = 0 … n/2 of a real frame zero-padded to `size` (a power of two).
std::vector<float> powerSpectrum(std::span<const float> frame, int size);

}  // namespace tessary::diarizer
