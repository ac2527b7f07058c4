// The process-wide request to stop an export, raised when the application is
// asked to quit while the library is held for exporting.
#pragma once

#include <functional>

namespace tessary::app {

void raiseExportCancelRequest();
void lowerExportCancelRequest();
bool isExportCancelRequested();

// The exporter's cancel check: the caller's own check first, then the request.
bool isExportCancelled(const std::function<bool()>& callerCheck);

}  // namespace tessary::app
