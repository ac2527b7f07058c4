#include "Platform/CallEvidence/DesktopEntries.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>

namespace tessary::platform::callevidence {
namespace {

std::string idOf(GAppInfo* info) {
  const char* id = g_app_info_get_id(info);
  std::string text = id ? id : "";
  if (text.ends_with(".desktop")) text.resize(text.size() - 8);
  return text;
}

}  // namespace

std::optional<DesktopEntry> desktopEntryFor(const std::optional<std::string>& sandboxID,
                                            const std::optional<std::string>& windowClass,
                                            const std::optional<std::string>& binary) {
  GList* all = g_app_info_get_all();
  std::optional<DesktopEntry> byID, byClass, byBinary;
  for (GList* item = all; item; item = item->next) {
    auto* info = G_APP_INFO(item->data);
    const std::string id = idOf(info);
    const char* name = g_app_info_get_name(info);
    DesktopEntry entry{id, name ? name : id};
    if (sandboxID && !byID && id == *sandboxID) byID = entry;
    if (windowClass && !byClass && G_IS_DESKTOP_APP_INFO(info)) {
      const char* wmClass = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info));
      if (wmClass && *windowClass == wmClass) byClass = entry;
    }
    if (binary && !byBinary) {
      const char* executable = g_app_info_get_executable(info);
      if (executable && std::filesystem::path(executable).filename() == *binary) byBinary = entry;
    }
  }
  g_list_free_full(all, g_object_unref);
  if (byID) return byID;
  if (byClass) return byClass;
  return byBinary;
}

}  // namespace tessary::platform::callevidence
