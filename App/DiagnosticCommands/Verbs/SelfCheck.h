// "--selfcheck": storage round trip, one generation, and what leaves the
// machine on the text path. Leaves no probe behind, even after a crash of an
// earlier run or an interrupt of this one.
#pragma once

#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

inline constexpr const char* kSelfcheckProbeID = "selfcheck-probe";

void runSelfcheck(const HeadlessServices& services);

// Removes the probe's index rows, its retry-list entry and its markdown file;
// every failure is ignored.
void clearSelfcheckProbe(const HeadlessServices& services);

}  // namespace tessary::headless
