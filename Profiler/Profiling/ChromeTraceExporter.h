// Trace Event Format documents (Chrome's trace viewer) of one session or of
// several labelled sessions side by side.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tessary::profiler {

class ProfilingSession;

struct ChromeTraceExporter {
  ChromeTraceExporter() = delete;

  struct LabelledSession {
    std::string label;
    std::shared_ptr<const ProfilingSession> session;
  };

  // Pretty-printed with sorted keys, so equal sessions give equal bytes. A
  // document that cannot be serialised becomes `{ "traceEvents": [] }`.
  static std::string exportSession(const ProfilingSession& session);
  static std::string exportComparison(const std::vector<LabelledSession>& sessions);
};

}  // namespace tessary::profiler
