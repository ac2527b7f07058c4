#include "App/DocumentOperations/VaultClaim.h"

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/VaultWriters.h"

namespace tessary::docops {

namespace {

using Holder = lifecycle::AudioOwner::Holder;

constexpr const char* kCapturing =
    "Tessary is still capturing or finishing a recording. Wait for it to finish, then try again.";

std::string holderSentence(Holder holder) {
  switch (holder) {
    case Holder::exporting: return "Tessary is exporting all your data — finish or cancel that first.";
    case Holder::deletingAllData: return "Tessary is deleting all your data — wait for that to finish.";
    case Holder::inAppMic:
      return "Tessary is listening right now (Dictation in a text field). Finish that, then try again.";
    case Holder::external: return kCapturing;
  }
  return kCapturing;
}

std::optional<std::string> captureReason() {
  if (auto held = lifecycle::AudioOwner::shared().held()) return holderSentence(held->holder);
  if (captureBusy()) return std::string(kCapturing);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> vaultBusyReason() {
  if (auto reason = captureReason()) return reason;
  return VaultWriters::shared().busyMessage();
}

VaultClaim claimVault(Holder holder) {
  if (auto reason = captureReason()) return {std::nullopt, *reason};
  VaultClaim claim;
  auto refusal = VaultWriters::shared().claimLibrary([&]() -> std::optional<std::string> {
    claim.token = lifecycle::AudioOwner::shared().acquire(holder);
    if (claim.token) return std::nullopt;
    return captureReason().value_or(kCapturing);
  });
  if (refusal) return {std::nullopt, *refusal};
  return claim;
}

}  // namespace tessary::docops
