#include "Transcription/Diarizer/MelCepstrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Transcription/Diarizer/FFT.h"
#include "Transcription/Diarizer/Pitch.h"

namespace tessary::diarizer {

namespace {

double hzToMel(double hz) {
  return 2595.0 * std::log10(1.0 + hz / 700.0);
}
double melToHz(double mel) {
  return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

}  // namespace

MelCepstrum::MelCepstrum(const FeatureSettings& settings)
    : settings_(settings),
      frameLength_(static_cast<std::size_t>(std::lround(settings.frameSeconds * settings.sampleRate))),
      hopLength_(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::lround(settings.hopSeconds * settings.sampleRate)))) {
  window_.resize(frameLength_);
  for (std::size_t i = 0; i < frameLength_; ++i) {
    window_[i] = static_cast<float>(
        0.54 - 0.46 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                               static_cast<double>(std::max<std::size_t>(1, frameLength_ - 1))));
  }

  const std::size_t bins = static_cast<std::size_t>(settings.fftSize / 2 + 1);
  const double binHz = static_cast<double>(settings.sampleRate) / settings.fftSize;
  const double lowMel = hzToMel(settings.lowHz);
  const double highMel = hzToMel(settings.highHz);
  std::vector<double> edges(static_cast<std::size_t>(settings.melBands + 2));
  for (std::size_t i = 0; i < edges.size(); ++i) {
    edges[i] =
        melToHz(lowMel + (highMel - lowMel) * static_cast<double>(i) / static_cast<double>(edges.size() - 1));
  }
  for (int band = 0; band < settings.melBands; ++band) {
    const double left = edges[static_cast<std::size_t>(band)];
    const double centre = edges[static_cast<std::size_t>(band) + 1];
    const double right = edges[static_cast<std::size_t>(band) + 2];
    std::size_t first = bins;
    std::vector<float> weights;
    for (std::size_t bin = 0; bin < bins; ++bin) {
      const double hz = static_cast<double>(bin) * binHz;
      double weight = 0;
      if (hz > left && hz < centre)
        weight = (hz - left) / (centre - left);
      else if (hz >= centre && hz < right)
        weight = (right - hz) / (right - centre);
      if (weight <= 0) continue;
      if (first == bins) first = bin;
      weights.resize(bin - first + 1, 0.0f);
      weights[bin - first] = static_cast<float>(weight);
    }
    if (first == bins) first = 0;  // a band narrower than a bin stays silent
    filters_.emplace_back(first, std::move(weights));
  }

  const auto bands = static_cast<std::size_t>(settings.melBands);
  const auto cepstra = static_cast<std::size_t>(settings.cepstra);
  dct_.resize(cepstra * bands);
  const double norm = std::sqrt(2.0 / static_cast<double>(bands));
  for (std::size_t k = 0; k < cepstra; ++k) {
    for (std::size_t b = 0; b < bands; ++b) {
      dct_[k * bands + b] =
          static_cast<float>(norm * std::cos(std::numbers::pi * static_cast<double>(k + 1) *
                                             (static_cast<double>(b) + 0.5) / static_cast<double>(bands)));
    }
  }
}

double MelCepstrum::frameCentre(std::size_t frame) const {
  return (static_cast<double>(frame * hopLength_) + static_cast<double>(frameLength_) / 2) /
         settings_.sampleRate;
}

std::pair<std::size_t, std::size_t> MelCepstrum::framesBetween(double start, double end,
                                                               std::size_t frameCount) const {
  const double half = static_cast<double>(frameLength_) / 2;
  const auto index = [&](double seconds) -> std::size_t {
    const double position =
        std::ceil((seconds * settings_.sampleRate - half) / static_cast<double>(hopLength_));
    if (!(position > 0)) return 0;
    return std::min(frameCount, static_cast<std::size_t>(position));
  };
  const std::size_t first = index(start);
  return {first, std::max(first, index(end))};
}

void MelCepstrum::cepstraOfFrame(std::span<const float> frame, std::span<float> out) const {
  std::vector<float> shaped(frameLength_);
  for (std::size_t i = 0; i < frameLength_; ++i) {
    const float previous = i == 0 ? frame[0] : frame[i - 1];
    shaped[i] = (frame[i] - static_cast<float>(settings_.preemphasis) * previous) * window_[i];
  }
  const std::vector<float> power = powerSpectrum(shaped, settings_.fftSize);
  std::vector<float> logEnergy(filters_.size());
  for (std::size_t band = 0; band < filters_.size(); ++band) {
    const auto& [first, weights] = filters_[band];
    double energy = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) energy += weights[i] * power[first + i];
    logEnergy[band] = static_cast<float>(std::log(std::max(energy, 1e-10)));
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    double sum = 0;
    for (std::size_t b = 0; b < logEnergy.size(); ++b) sum += dct_[k * logEnergy.size() + b] * logEnergy[b];
    out[k] = static_cast<float>(sum);
  }
}

FrameMatrix MelCepstrum::compute(std::span<const float> samples) const {
  FrameMatrix matrix;
  const auto cepstra = static_cast<std::size_t>(settings_.cepstra);
  matrix.columns = 2 * cepstra;
  if (frameLength_ == 0 || samples.size() < frameLength_) return matrix;
  matrix.rows = 1 + (samples.size() - frameLength_) / hopLength_;
  matrix.values.assign(matrix.rows * matrix.columns, 0.0f);
  for (std::size_t t = 0; t < matrix.rows; ++t) {
    cepstraOfFrame(samples.subspan(t * hopLength_, frameLength_), matrix.row(t).first(cepstra));
  }

  const auto span = static_cast<std::size_t>(settings_.deltaSpan);
  double denominator = 0;
  for (std::size_t k = 1; k <= span; ++k) denominator += 2.0 * static_cast<double>(k * k);
  const std::size_t last = matrix.rows - 1;
  for (std::size_t t = 0; t < matrix.rows; ++t) {
    auto out = matrix.row(t).subspan(cepstra);
    for (std::size_t k = 1; k <= span; ++k) {
      const auto ahead = matrix.row(std::min(last, t + k));
      const auto behind = matrix.row(t >= k ? t - k : 0);
      for (std::size_t c = 0; c < cepstra; ++c) out[c] += static_cast<float>(k) * (ahead[c] - behind[c]);
    }
    for (std::size_t c = 0; c < cepstra; ++c) out[c] = static_cast<float>(out[c] / denominator);
  }
  if (settings_.pitch) {
    std::vector<double> centres(matrix.rows);
    for (std::size_t t = 0; t < matrix.rows; ++t) centres[t] = frameCentre(t);
    matrix.logPitch = logPitch(samples, settings_.sampleRate, centres);
  }
  return matrix;
}

}  // namespace tessary::diarizer
