#include "Core/Log/Log.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace tessary::log {

namespace {

struct Sinks {
  std::mutex mutex;
  std::map<int, Sink> sinks;
  int nextID = 0;
};

Sinks& sinks() {
  static Sinks* instance = new Sinks();  // outlives every static that might log at exit
  return *instance;
}

void openSyslogOnce() {
  static std::once_flag once;
  std::call_once(once, [] { openlog("tessary", LOG_PID, LOG_USER); });
}

}  // namespace

void line(std::string_view text) {
  openSyslogOnce();
  syslog(LOG_INFO, "%.*s", static_cast<int>(text.size()), text.data());
  if (std::getenv("TESSARY_LOG_STDERR")) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  auto& all = sinks();
  std::lock_guard lock(all.mutex);
  for (auto& [id, sink] : all.sinks) sink(text);
}

void line(std::string_view component, std::string_view text) {
  std::string full;
  full.reserve(component.size() + text.size() + 3);
  full.append("[").append(component).append("] ").append(text);
  line(std::string_view(full));
}

ScopedSink::ScopedSink(Sink sink) {
  auto& all = sinks();
  std::lock_guard lock(all.mutex);
  id_ = all.nextID++;
  all.sinks.emplace(id_, std::move(sink));
}

ScopedSink::~ScopedSink() {
  auto& all = sinks();
  std::lock_guard lock(all.mutex);
  all.sinks.erase(id_);
}

}  // namespace tessary::log
