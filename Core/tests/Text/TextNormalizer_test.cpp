#include "Core/Text/TextNormalizer.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

struct NormalizerCase {
  std::string input;
  std::string expected;
};

class TextNormalizerForSearch : public ::testing::TestWithParam<NormalizerCase> {};

TEST_P(TextNormalizerForSearch, RewritesAmountsPercentagesAndQuarters) {
  EXPECT_EQ(TextNormalizer::forSearch(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextNormalizerForSearch,
    ::testing::Values(
        // Two spaces before "in": the trailing space of " percent " and the text's own.
        NormalizerCase{"Revenue up 12% in Q3", "revenue up 12 percent  in q3"},
        NormalizerCase{"Spent $1,200.50 and €20", "spent 1,200.50 dollars and 20 euros"},
        NormalizerCase{"$ 5", "5 dollars"}, NormalizerCase{"$5.", "5 dollars."}, NormalizerCase{"$.5", "$.5"},
        NormalizerCase{"₹500", "500 rupees"}, NormalizerCase{"Quarter 5", "quarter 5"},
        NormalizerCase{"q12", "q12"}, NormalizerCase{"faq 1", "faq 1"}, NormalizerCase{"Third quarter", "q3"},
        NormalizerCase{"quarter four", "q4"}, NormalizerCase{"fourth quarter", "q4"},
        NormalizerCase{"One quarter of the budget", "q1 of the budget"}, NormalizerCase{"", ""},
        // Beyond the basic table.
        NormalizerCase{"100%", "100 percent "}, NormalizerCase{"QUARTER  2 and Q 1", "q2 and q1"},
        NormalizerCase{"second\tquarter", "q2"},
        NormalizerCase{"€ 3.50 / ₹ 1,00,000", "3.50 euros / 1,00,000 rupees"},
        NormalizerCase{"$$5", "$5 dollars"}, NormalizerCase{"Q4-2024", "q4-2024"},
        NormalizerCase{"CAFÉ Straße ÅR", "café straße år"},
        NormalizerCase{"someone quarterly", "someone quarterly"},
        NormalizerCase{"  Two  spaces  ", "  two  spaces  "}));

}  // namespace
}  // namespace tessary
