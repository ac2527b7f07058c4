// Picks the dictation mode for the application the user dictates into.
#pragma once

#include <string_view>
#include <vector>

#include "Core/Domain/Template.h"

namespace tessary {

struct ModeRegistry {
  std::vector<Template> builtIns;  // the modes chosen from, in priority order

  static const std::vector<Template>& defaultBuiltIns();  // VoiceModes::all()
  static const Template& fallback();                      // the clean mode
  static const Template& raw();

  // The first mode naming the application among its trigger apps (exact,
  // case-sensitive), else the fallback. The application may be given by its
  // bundle identifier or by its Linux identity (desktop-file id, WM_CLASS or
  // process name; see AppIdentities.h).
  const Template& mode(std::string_view bundleID) const;
};

}  // namespace tessary
