#include "App/People/Qt/PeopleSeams.h"

#include <gtest/gtest.h>

namespace tessary::app {
namespace {

TEST(PeopleSeams, FillTheModelsSeams) {
  const auto label = commitmentStatusLabelSeam();
  EXPECT_EQ(label(std::nullopt, false, std::nullopt).label, "No date");
  EXPECT_EQ(label(std::nullopt, true, std::nullopt).label, "Resolved");
  const auto rows = appCreatedEventsSeam()({{{"id", "0F8FAD5B-D9CB-469F-A165-70867728950E"}, {"title", "Lunch"},
                                             {"month", "JUL"}, {"day", "14"}, {"start", "1784019600.0"}},
                                            {{"month", "JUL"}}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].flag, "tessary");
  EXPECT_EQ(rows[0].id, "0f8fad5b-d9cb-469f-a165-70867728950e");
}

}  // namespace
}  // namespace tessary::app
