#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Storage/MarkdownStore/DecimalText.h"
#include "Storage/MarkdownStore/InternetDate.h"
#include "VaultTestSupport.h"

namespace tessary::vault {
namespace {

using testing::dateAtMilliseconds;

TEST(InternetDate, WritesUtcWithMillisecondsRoundedToTheNearest) {
  struct Case {
    double referenceSeconds;
    std::string text;
  };
  const Case cases[] = {
      {0, "2001-01-01T00:00:00.000Z"},
      {721692800.123, "2023-11-14T22:13:20.123Z"},
      {1.5, "2001-01-01T00:00:01.500Z"},
      {-0.001, "2000-12-31T23:59:59.999Z"},
      {-978307200, "1970-01-01T00:00:00.000Z"},
      {0.0004, "2001-01-01T00:00:00.000Z"},
      {59.9996, "2001-01-01T00:01:00.000Z"},
      {2840140800, "2091-01-01T00:00:00.000Z"},  // past 2038
      {36158400 + 0.25, "2002-02-23T12:00:00.250Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internetDateText(Date::fromReferenceSeconds(c.referenceSeconds)), c.text) << c.referenceSeconds;
  }
  for (const double outside :
       {-1e12, 1e12, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(internetDateText(Date::fromReferenceSeconds(outside)), TessaryError) << outside;
  }
}

TEST(InternetDate, ReadsOnlyTheInternetFormWithFraction) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> referenceMilliseconds;
  };
  const Case cases[] = {
      {"2023-11-14T22:13:20.123Z", 721692800123},
      {"2023-11-14T22:13:20.1Z", 721692800100},
      {"2023-11-14T22:13:20.123999Z", 721692800123},  // finer digits dropped
      {"2023-11-14T23:13:20.123+01:00", 721692800123},
      {"2023-11-14T21:43:20.123-00:30", 721692800123},
      {"2000-02-29T00:00:00.000Z", -26524800000},
      {"2023-11-14T22:13:20Z", std::nullopt},
      {"2023-11-14T22:13:20.Z", std::nullopt},
      {"2023-11-14T22:13:20.123", std::nullopt},
      {"2023-11-14 22:13:20.123Z", std::nullopt},
      {"2023-11-14T22:13:20.123Z ", std::nullopt},
      {"2023-02-29T00:00:00.000Z", std::nullopt},
      {"2023-13-01T00:00:00.000Z", std::nullopt},
      {"2023-11-14T24:00:00.000Z", std::nullopt},
      {"23-11-14T22:13:20.123Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto date = parseInternetDate(c.text);
    ASSERT_EQ(date.has_value(), c.referenceMilliseconds.has_value());
    if (date) {
      EXPECT_EQ(*date, dateAtMilliseconds(*c.referenceMilliseconds));
    }
  }
}

TEST(InternetDate, RewritingADateReadBackNeverDrifts) {
  for (std::int64_t milliseconds = -5000; milliseconds < 5000; milliseconds += 7) {
    for (const std::int64_t base :
         {std::int64_t{0}, std::int64_t{721692800000}, std::int64_t{-978307200000}}) {
      const Date date = dateAtMilliseconds(base + milliseconds);
      const std::string text = internetDateText(date);
      const auto read = parseInternetDate(text);
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(*read, date) << text;
      EXPECT_EQ(internetDateText(*read), text);
    }
  }
}

TEST(DecimalText, WritesTheShortestTextThatReadsBackTheSameDouble) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {12.5, "12.5"},      {60, "60.0"},
      {0, "0.0"},          {-0.0, "-0.0"},
      {0.1, "0.1"},        {1.0 / 3.0, "0.3333333333333333"},
      {-2.25, "-2.25"},    {3600.123, "3600.123"},
      {0.0001, "0.0001"},  {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"}, {9007199254740991.0, "9007199254740991.0"},
      {1e16, "1e+16"},     {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortestDecimalText(c.value), c.text);
    const auto read = parseDecimal(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(*read, c.value) << c.text;
  }
  EXPECT_EQ(shortestDecimalText(std::nan("")), "nan");
  for (const std::string notANumber : {"", "abc", "12.5s", " 1", "1,5", "--1"}) {
    EXPECT_FALSE(parseDecimal(notANumber)) << notANumber;
  }
}

}  // namespace
}  // namespace tessary::vault
