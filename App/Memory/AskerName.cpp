#include "App/Memory/AskerName.h"

#include <pwd.h>
#include <unistd.h>

#include "Core/Text/Text.h"
#include "Platform/Preferences/PreferencesFile.h"

namespace tessary::memory {

std::string askerName() {
  if (const auto prefs = platform::PreferencesFile::standard()) {
    const auto name = prefs->string("me.name");
    if (name.present() && !name.value.empty()) return name.value;
  }
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_gecos) {
    std::string gecos(entry->pw_gecos);
    // The full name is the first comma-separated field.
    gecos = gecos.substr(0, gecos.find(','));
    std::string trimmed = text::trimmingWhitespace(gecos);
    if (!trimmed.empty()) return trimmed;
  }
  return "the app's owner";
}

}  // namespace tessary::memory
