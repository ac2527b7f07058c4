// Diagnostic log lines. Each line begins with its component's name in square
// brackets ("[markdown] …"). Lines go to the system log (syslog); tests and
// headless verbs can add a sink of their own to see them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tessary::log {

// Writes one diagnostic line.
void line(std::string_view text);

// Writes "[component] text".
void line(std::string_view component, std::string_view text);

using Sink = std::function<void(std::string_view)>;

// Adds a sink for every line written while the returned object lives.
class ScopedSink {
 public:
  explicit ScopedSink(Sink sink);
  ~ScopedSink();
  ScopedSink(const ScopedSink&) = delete;
  ScopedSink& operator=(const ScopedSink&) = delete;

 private:
  int id_;
};

}  // namespace tessary::log
