#include "Transcription/Diarizer/FFT.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace tessary::diarizer {

void fft(std::span<std::complex<float>> data) {
  const std::size_t n = data.size();
  if (n < 2) return;
  if ((n & (n - 1)) != 0) throw std::invalid_argument("FFT length is not a power of two");
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(length);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> w(1, 0);
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<float> wf(static_cast<float>(w.real()), static_cast<float>(w.imag()));
        const std::complex<float> u = data[start + k];
        const std::complex<float> v = data[start + k + length / 2] * wf;
        data[start + k] = u + v;
        data[start + k + length / 2] = u - v;
        w *= step;
      }
    }
  }
}

std::vector<float> powerSpectrum(std::span<const float> frame, int size) {
  std::vector<std::complex<float>> buffer(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < frame.size() && i < buffer.size(); ++i) buffer[i] = frame[i];
  fft(buffer);
  std::vector<float> power(static_cast<std::size_t>(size / 2 + 1));
  for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(buffer[k]);
  return power;
}

}  // namespace tessary::diarizer
