#include "App/AppModel/Model/ExportCancel.h"

#include <mutex>

namespace tessary::app {
namespace {
std::mutex mutex;
bool requested = false;
}  // namespace

void raiseExportCancelRequest() {
  std::lock_guard lock(mutex);
  requested = true;
}

void lowerExportCancelRequest() {
  std::lock_guard lock(mutex);
  requested = false;
}

bool isExportCancelRequested() {
  std::lock_guard lock(mutex);
  return requested;
}

bool isExportCancelled(const std::function<bool()>& callerCheck) {
  if (callerCheck && callerCheck()) return true;
  return isExportCancelRequested();
}

}  // namespace tessary::app
