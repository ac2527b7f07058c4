#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

class PersonFiles : public ModelFixture {};

TEST_F(PersonFiles, TheHistoryLocationLeavesTheFolderAloneTheContactDetailsMakeIt) {
  const fs::path folder = root_ / "fresh" / "support";
  auto env = environment();
  env.supportDirectory = folder;
  auto& model = makeModel(std::move(env));
  waitForStartUp();
  fs::remove_all(root_ / "fresh");

  EXPECT_EQ(model.personSummaryMetaURL(), folder / "person_summary_meta.json");
  EXPECT_FALSE(fs::exists(root_ / "fresh")) << "asking where the history lives creates nothing";

  EXPECT_EQ(model.personBioURL(), folder / "person_bio.json");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder / "person_bio.json"));
}

}  // namespace
}  // namespace tessary::app::testing
