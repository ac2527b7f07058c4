#include "Platform/CallEvidence/ProcessInfo.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace tessary::platform::callevidence {
namespace {

std::optional<std::string> readProc(std::int32_t pid, const char* file) {
  if (pid < 1) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::int32_t> parentFromStat(const std::string& stat) {
  // "pid (comm) state ppid …": the name may hold spaces and parentheses.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
  const auto start = stat.find(' ', close + 2);
  if (start == std::string::npos) return std::nullopt;
  std::int32_t parent = 0;
  const char* begin = stat.data() + start + 1;
  if (std::from_chars(begin, stat.data() + stat.size(), parent).ec != std::errc()) return std::nullopt;
  return parent;
}

std::optional<std::string> sandboxAppFromCgroup(const std::string& cgroup) {
  std::istringstream lines(cgroup);
  std::string line;
  while (std::getline(lines, line)) {
    // app-flatpak-<app id>-<number>.scope
    if (auto at = line.find("app-flatpak-"); at != std::string::npos) {
      const auto begin = at + 12;
      const auto end = line.rfind('-');
      if (end != std::string::npos && end > begin) return line.substr(begin, end - begin);
    }
    // snap.<name>.<app>-<uuid>.scope
    if (auto at = line.find("/snap."); at != std::string::npos) {
      const auto begin = at + 6;
      const auto end = line.find('.', begin);
      if (end != std::string::npos && end > begin) return line.substr(begin, end - begin);
    }
  }
  return std::nullopt;
}

std::optional<std::int32_t> parentPID(std::int32_t pid) {
  const auto stat = readProc(pid, "stat");
  if (!stat) return std::nullopt;
  return parentFromStat(*stat);
}

std::optional<std::string> processName(std::int32_t pid) {
  auto name = readProc(pid, "comm");
  if (!name) return std::nullopt;
  while (!name->empty() && (name->back() == '\n' || name->back() == ' ')) name->pop_back();
  if (name->empty()) return std::nullopt;
  return name;
}

std::optional<std::string> sandboxAppID(std::int32_t pid) {
  const auto cgroup = readProc(pid, "cgroup");
  if (!cgroup) return std::nullopt;
  return sandboxAppFromCgroup(*cgroup);
}

}  // namespace tessary::platform::callevidence
