#include "App/DocumentOperations/VaultClaim.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/VaultWriters.h"

namespace tessary::docops {
namespace {

using Holder = lifecycle::AudioOwner::Holder;

TEST(VaultClaim, BusyReasonsInOrder) {
  auto& owner = lifecycle::AudioOwner::shared();
  auto& writers = VaultWriters::shared();
  EXPECT_EQ(vaultBusyReason(), std::nullopt);

  auto reformat = writers.begin("saving a reformatted dictation");
  auto dictation = writers.begin("saving your dictation");
  EXPECT_EQ(vaultBusyReason(), "Tessary is still saving a reformatted dictation. Wait for it to finish, then try again.");

  struct Case {
    Holder holder;
    std::string reason;
  };
  for (const auto& [holder, reason] : std::vector<Case>{
           {Holder::exporting, "Tessary is exporting all your data — finish or cancel that first."},
           {Holder::deletingAllData, "Tessary is deleting all your data — wait for that to finish."},
           {Holder::inAppMic, "Tessary is listening right now (Dictation in a text field). Finish that, then try again."},
           {Holder::external, "Tessary is still capturing or finishing a recording. Wait for it to finish, then try again."}}) {
    auto token = owner.acquire(holder);
    ASSERT_TRUE(token);
    EXPECT_EQ(vaultBusyReason(), reason);  // also while writes are in flight
    EXPECT_EQ(claimVault(Holder::exporting).refusal, reason);
    owner.release(*token);
  }

  AppHandles handles;
  handles.captureBusy = [] { return true; };
  installAppHandles(handles);
  EXPECT_EQ(vaultBusyReason(),
            "Tessary is still capturing or finishing a recording. Wait for it to finish, then try again.");
  installAppHandles({});

  EXPECT_FALSE(claimVault(Holder::deletingAllData).granted());
  writers.end(*reformat);
  writers.end(*dictation);
  auto claim = claimVault(Holder::deletingAllData);
  ASSERT_TRUE(claim.granted());
  EXPECT_FALSE(writers.begin("saving your dictation"));
  EXPECT_EQ(vaultBusyReason(), "Tessary is deleting all your data — wait for that to finish.");
  owner.release(*claim.token);
  EXPECT_EQ(vaultBusyReason(), std::nullopt);
}

}  // namespace
}  // namespace tessary::docops
