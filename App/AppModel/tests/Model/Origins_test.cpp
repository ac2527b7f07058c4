#include <gtest/gtest.h>

#include "App/AppModel/Model/Origins.h"

namespace tessary::app {
namespace {

TEST(Origins, RealRowsAndOpenCommitments) {
  Vault::Commitment sample{.person = "Sarah", .origin = Vault::Origin::demo};
  EXPECT_FALSE(hasRealCommitments({sample}));
  EXPECT_FALSE(hasRealPeople({}));
  Vault::Commitment real{.person = "Sarah Chen", .origin = Vault::Origin::real};
  EXPECT_TRUE(hasRealCommitments({sample, real}));

  Vault::Person sarah{.name = "Sarah Chen", .origin = Vault::Origin::real};
  Vault::Person demoSarah{.name = "Sarah Chen", .origin = Vault::Origin::demo};
  Vault::Person sam{.name = "Sarah Miles", .origin = Vault::Origin::real};
  const std::vector<NamedCandidate> one = {{sarah.id, {"Sarah Chen"}}};
  const std::vector<NamedCandidate> two = {{sarah.id, {"Sarah Chen"}}, {sam.id, {"Sarah Miles"}}};

  EXPECT_TRUE(isOpenCommitmentOf(real, sarah, one));
  EXPECT_FALSE(isOpenCommitmentOf(real, demoSarah, one)) << "a sample person never shows the user's commitments";
  Vault::Commitment done = real;
  done.done = true;
  EXPECT_FALSE(isOpenCommitmentOf(done, sarah, one));
  Vault::Commitment ambiguous = real;
  ambiguous.person = "Sarah";
  EXPECT_FALSE(isOpenCommitmentOf(ambiguous, sarah, two)) << "a name for two people belongs to neither";
}

}  // namespace
}  // namespace tessary::app
