#include "Transcription/Diarizer/Training/LinearDiscriminant.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>

namespace tessary::diarizer::training {

EigenSystem symmetricEigen(std::vector<double> a, std::size_t n) {
  std::vector<double> v(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) v[i * n + i] = 1;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) off += a[p * n + q] * a[p * n + q];
    if (off < 1e-30) break;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        const double apq = a[p * n + q];
        if (std::abs(apq) < 1e-300) continue;
        const double theta = (a[q * n + q] - a[p * n + p]) / (2 * apq);
        const double t = (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1);
        const double s = t * c;
        for (std::size_t k = 0; k < n; ++k) {  // columns p, q
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        for (std::size_t k = 0; k < n; ++k) {  // rows p, q
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double vkp = v[k * n + p], vkq = v[k * n + q];
          v[k * n + p] = c * vkp - s * vkq;
          v[k * n + q] = s * vkp + c * vkq;
        }
      }
    }
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return a[x * n + x] > a[y * n + y]; });
  EigenSystem system;
  for (std::size_t j : order) {
    system.values.push_back(a[j * n + j]);
    std::vector<double> column(n);
    for (std::size_t k = 0; k < n; ++k) column[k] = v[k * n + j];
    // A fixed sign: the largest entry positive.
    const auto largest = std::max_element(column.begin(), column.end(),
                                          [](double x, double y) { return std::abs(x) < std::abs(y); });
    if (largest != column.end() && *largest < 0)
      for (double& x : column) x = -x;
    system.vectors.push_back(std::move(column));
  }
  return system;
}

SpeakerProjection linearDiscriminant(const std::vector<std::vector<double>>& vectors, const std::vector<int>& labels,
                                     std::size_t outputs, double shrink) {
  if (vectors.empty() || vectors.size() != labels.size()) throw std::invalid_argument("no labelled vectors");
  const std::size_t n = vectors.front().size();
  std::map<int, std::pair<std::vector<double>, std::size_t>> classes;
  std::vector<double> centre(n, 0.0);
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    if (vectors[i].size() != n) throw std::invalid_argument("vectors of mixed size");
    auto& [sum, count] = classes[labels[i]];
    sum.resize(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      sum[k] += vectors[i][k];
      centre[k] += vectors[i][k];
    }
    ++count;
  }
  if (classes.size() < 2) throw std::invalid_argument("fewer than two classes");
  const double total = static_cast<double>(vectors.size());
  for (double& x : centre) x /= total;
  for (auto& [label, entry] : classes)
    for (double& x : entry.first) x /= static_cast<double>(entry.second);

  std::vector<double> within(n * n, 0.0), between(n * n, 0.0);
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    const auto& mean = classes[labels[i]].first;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = 0; q < n; ++q)
        within[p * n + q] += (vectors[i][p] - mean[p]) * (vectors[i][q] - mean[q]) / total;
  }
  for (const auto& [label, entry] : classes) {
    const double weight = static_cast<double>(entry.second) / total;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = 0; q < n; ++q)
        between[p * n + q] += weight * (entry.first[p] - centre[p]) * (entry.first[q] - centre[q]);
  }
  double trace = 0;
  for (std::size_t p = 0; p < n; ++p) trace += within[p * n + p];
  for (std::size_t p = 0; p < n; ++p) within[p * n + p] += shrink * trace / static_cast<double>(n) + 1e-12;

  // Whiten the within-class covariance, then take the main axes of the
  // class means in the whitened space.
  const EigenSystem w = symmetricEigen(within, n);
  std::vector<std::vector<double>> whiten(n, std::vector<double>(n));
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t k = 0; k < n; ++k) whiten[r][k] = w.vectors[r][k] / std::sqrt(std::max(w.values[r], 1e-300));
  std::vector<double> whitenedBetween(n * n, 0.0);
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) {
      double sum = 0;
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) sum += whiten[p][i] * between[i * n + j] * whiten[q][j];
      whitenedBetween[p * n + q] = sum;
    }
  }
  const EigenSystem b = symmetricEigen(whitenedBetween, n);
  SpeakerProjection projection;
  projection.centre = centre;
  const std::size_t kept = std::min({outputs, classes.size() - 1, n});
  for (std::size_t r = 0; r < kept; ++r) {
    std::vector<double> row(n, 0.0);
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t k = 0; k < n; ++k) row[k] += b.vectors[r][p] * whiten[p][k];
    projection.rows.push_back(std::move(row));
  }
  return projection;
}

}  // namespace tessary::diarizer::training
