// Claiming the whole library for exporting or deleting all data, and the
// reason it cannot be claimed right now.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "App/MeetingLifecycle/AudioOwner.h"

namespace tessary::docops {

// Why the library cannot be claimed now, or none when it is free: the
// holder of the capture device, then the delegate's capture work, then a
// library writer in flight.
std::optional<std::string> vaultBusyReason();

struct VaultClaim {
  std::optional<lifecycle::AudioOwner::Token> token;  // granted
  std::string refusal;                                // refused
  bool granted() const { return token.has_value(); }
};

// Takes the library for `holder` (exporting or deletingAllData). The writer
// test and the taking run under the writer registry's lock.
VaultClaim claimVault(lifecycle::AudioOwner::Holder holder);

}  // namespace tessary::docops
