#include "Core/System/MemoryFootprint.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace tessary::MemoryFootprint {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The value of the "<field> <number> kB" line, in bytes.
std::optional<int64_t> kilobyteField(std::string_view text, std::string_view field) {
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (!line.starts_with(field)) continue;
    line.remove_prefix(field.size());
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    int64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), kilobytes);
    if (error != std::errc() || kilobytes < 0) return std::nullopt;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (!line.starts_with("kB")) return std::nullopt;
    return kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<int64_t> residentPlusSwap(std::string_view text, std::string_view resident,
                                        std::string_view swap) {
  const auto residentBytes = kilobyteField(text, resident);
  if (!residentBytes) return std::nullopt;
  return *residentBytes + kilobyteField(text, swap).value_or(0);
}

std::optional<std::string> readText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return std::move(content).str();
}

}  // namespace

std::optional<int64_t> parseSmapsRollup(std::string_view text) {
  return residentPlusSwap(text, "Rss:", "Swap:");
}

std::optional<int64_t> parseProcStatus(std::string_view text) {
  return residentPlusSwap(text, "VmRSS:", "VmSwap:");
}

std::optional<int64_t> readFootprint(const std::filesystem::path& smapsRollup,
                                     const std::filesystem::path& status) {
  if (const auto text = readText(smapsRollup)) {
    if (const auto bytes = parseSmapsRollup(*text)) return bytes;
  }
  if (const auto text = readText(status)) return parseProcStatus(*text);
  return std::nullopt;
}

std::optional<int64_t> current() {
  return readFootprint("/proc/self/smaps_rollup", "/proc/self/status");
}

std::optional<double> currentMB() {
  const auto bytes = current();
  if (!bytes) return std::nullopt;
  return static_cast<double>(*bytes) / 1048576.0;
}

}  // namespace tessary::MemoryFootprint
