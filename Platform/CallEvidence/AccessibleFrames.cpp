#include "Platform/CallEvidence/AccessibleFrames.h"

#include <atspi/atspi.h>

#include <memory>
#include <mutex>

namespace tessary::platform::callevidence {
namespace {

constexpr int kTimeoutMs = 250;

bool ready() {
  static std::once_flag once;
  static bool initialised = false;
  std::call_once(once, [] {
    const int status = atspi_init();  // 1: already initialised by another part
    initialised = status == 0 || status == 1;
    atspi_set_timeout(kTimeoutMs, kTimeoutMs);
  });
  return initialised;
}

struct Unref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

}  // namespace

bool accessibilityBusAnswers() {
  if (!ready()) return false;
  Accessible desktop(atspi_get_desktop(0));
  if (!desktop) return false;
  GError* error = nullptr;
  atspi_accessible_get_child_count(desktop.get(), &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  return true;
}

std::optional<std::vector<std::string>> accessibleFrameTitles(const std::set<std::int32_t>& pids) {
  if (!ready()) return std::nullopt;
  Accessible desktop(atspi_get_desktop(0));
  if (!desktop) return std::nullopt;
  // The list of applications is cached and kept fresh only by bus events that
  // nobody may be dispatching here: ask afresh.
  atspi_accessible_clear_cache(desktop.get());
  GError* error = nullptr;
  const gint applications = atspi_accessible_get_child_count(desktop.get(), &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  std::vector<std::string> titles;
  for (gint i = 0; i < applications; ++i) {
    Accessible application(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
    if (!application) continue;
    const guint pid = atspi_accessible_get_process_id(application.get(), nullptr);
    if (!pids.count(static_cast<std::int32_t>(pid))) continue;
    // An application's children are its top-level windows, whatever their role.
    const gint windows = atspi_accessible_get_child_count(application.get(), nullptr);
    for (gint w = 0; w < windows; ++w) {
      Accessible window(atspi_accessible_get_child_at_index(application.get(), w, nullptr));
      if (!window) continue;
      if (gchar* name = atspi_accessible_get_name(window.get(), nullptr)) {
        if (*name) titles.emplace_back(name);
        g_free(name);
      }
    }
  }
  return titles;
}

}  // namespace tessary::platform::callevidence
