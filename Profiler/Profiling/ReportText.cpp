#include "Profiler/Profiling/ReportText.h"

#include <cstdio>

#include "Core/Text/Text.h"

namespace tessary::profiler::report {

std::string padded(std::string_view text, std::size_t width) {
  const auto count = text::graphemeCount(text);
  if (count > width) return text::graphemePrefix(text, width);
  return std::string(text) + std::string(width - count, ' ');
}

std::string repeated(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string rule() { return repeated("─", 66); }

std::string format(const char* spec, double value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, spec, value);
  return buffer;
}

std::string format(const char* spec, long long value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, spec, value);
  return buffer;
}

std::string metadataLine(const std::map<std::string, std::string>& metadata) {
  std::string line;
  for (const auto& [key, value] : metadata) {
    if (!line.empty()) line += "  ";
    line += key + ": " + value;
  }
  return line;
}

}  // namespace tessary::profiler::report
