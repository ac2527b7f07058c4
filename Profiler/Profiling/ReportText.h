// Pieces of the boxed console reports. Widths count characters (grapheme
// clusters), so names with accents or box characters line up; printf widths
// count bytes and would not.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tessary::profiler::report {

// `text` filled with blanks to `width` characters, or cut to its first `width`.
std::string padded(std::string_view text, std::size_t width);
// 66 "─".
std::string rule();
std::string repeated(std::string_view piece, std::size_t count);
// printf of one value.
std::string format(const char* spec, double value);
std::string format(const char* spec, long long value);
// "key: value" pairs sorted by key, joined by two blanks.
std::string metadataLine(const std::map<std::string, std::string>& metadata);
// Sample standard deviation (n − 1, at least 1).
struct Statistics {
  double mean = 0, std = 0, min = 0, max = 0;
  long long count = 0;
};
template <class Values>
Statistics statistics(const Values& values);

}  // namespace tessary::profiler::report

#include <algorithm>
#include <cmath>

template <class Values>
tessary::profiler::report::Statistics tessary::profiler::report::statistics(const Values& values) {
  Statistics s;
  s.count = static_cast<long long>(values.size());
  if (values.empty()) return s;
  double sum = 0;
  for (double v : values) sum += v;
  s.mean = sum / static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - s.mean) * (v - s.mean);
  s.std = std::sqrt(squares / std::max<double>(static_cast<double>(values.size()) - 1, 1));
  s.min = *std::min_element(values.begin(), values.end());
  s.max = *std::max_element(values.begin(), values.end());
  return s;
}
