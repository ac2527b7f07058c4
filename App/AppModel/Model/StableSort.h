// The one stable sort of the model's lists. It asks only `less(a, b)`, never
// leaves the range and always ends with a permutation, whatever the
// comparison answers: the commitment-source order is not a strict weak
// ordering, so std::sort and std::stable_sort are undefined with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tessary::app {

template <class T, class Less>
void stableSort(std::vector<T>& items, Less less) {
  constexpr std::size_t kRun = 16;
  const std::size_t n = items.size();
  if (n < 2) return;

  // Insertion sort on short runs: an element moves left only past elements
  // it is strictly less than, so equal ones keep their order.
  for (std::size_t start = 0; start < n; start += kRun) {
    const std::size_t end = std::min(start + kRun, n);
    for (std::size_t i = start + 1; i < end; ++i)
      for (std::size_t j = i; j > start && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
  }

  // Bottom-up merges; the right element goes first only when strictly less.
  std::vector<T> merged;
  merged.reserve(n);
  for (std::size_t width = kRun; width < n; width *= 2) {
    merged.clear();
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid;
      while (i < mid && j < hi) merged.push_back(less(items[j], items[i]) ? std::move(items[j++]) : std::move(items[i++]));
      while (i < mid) merged.push_back(std::move(items[i++]));
      while (j < hi) merged.push_back(std::move(items[j++]));
    }
    items.swap(merged);
  }
}

}  // namespace tessary::app
