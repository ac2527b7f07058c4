#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Json/Coding.h"

namespace tessary::json {
namespace {

using Kind = DecodingError::Kind;

// Runs `read` and returns the DecodingError it throws, or none.
std::optional<DecodingError> failureOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const DecodingError& error) {
    return error;
  }
  return std::nullopt;
}

struct ScalarCase {
  const char* reader;
  const char* text;
  std::optional<Kind> failure;  // none: decodes
};

void readAs(const std::string& reader, const Decoder& d) {
  if (reader == "string") d.as<std::string>();
  if (reader == "bool") d.as<bool>();
  if (reader == "int64") d.as<std::int64_t>();
  if (reader == "int32") d.as<std::int32_t>();
  if (reader == "uint64") d.as<std::uint64_t>();
  if (reader == "double") d.as<double>();
  if (reader == "date") d.as<Date>();
}

TEST(JsonScalars, AcceptOnlyTheirOwnJsonType) {
  const ScalarCase cases[] = {
      {"string", R"("x")", std::nullopt},
      {"string", "1", Kind::typeMismatch},
      {"string", "null", Kind::valueNotFound},
      {"bool", "false", std::nullopt},
      {"bool", "0", Kind::typeMismatch},
      {"int64", "-9223372036854775808", std::nullopt},
      {"int64", "9223372036854775807", std::nullopt},
      {"int64", "9223372036854775808", Kind::dataCorrupted},
      {"int64", "5.0", Kind::typeMismatch},
      {"int64", "1e2", Kind::typeMismatch},
      {"int64", R"("5")", Kind::typeMismatch},
      {"int64", "null", Kind::valueNotFound},
      {"int32", "2147483647", std::nullopt},
      {"int32", "2147483648", Kind::dataCorrupted},
      {"int32", "-2147483649", Kind::dataCorrupted},
      {"uint64", "18446744073709551615", std::nullopt},
      {"uint64", "-1", Kind::dataCorrupted},
      {"double", "5", std::nullopt},
      {"double", "-0.5e-3", std::nullopt},
      {"double", "true", Kind::typeMismatch},
      {"double", R"("1.5")", Kind::typeMismatch},
      {"date", "789012345.123456", std::nullopt},
      {"date", "0", std::nullopt},
      {"date", R"("2024-01-01T00:00:00Z")", Kind::typeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reader) + " from " + c.text);
    const Value value = parse(c.text);
    const auto failure = failureOf([&] { readAs(c.reader, Decoder(value)); });
    ASSERT_EQ(failure.has_value(), c.failure.has_value()) << (failure ? failure->description() : "");
    if (failure) {
      EXPECT_EQ(failure->kind(), *c.failure);
    }
  }
  EXPECT_EQ(decodeText<double>("5"), 5.0);
  EXPECT_EQ(decodeText<std::int64_t>("-9223372036854775808"), INT64_MIN);
}

TEST(JsonObjects, RequiredOptionalAndUnknownKeys) {
  const Value value = parse(R"({"name":"a","gone":null,"n":1,"extra":{"x":[]}})");
  const Decoder d(value);
  EXPECT_EQ(d.get<std::string>("name"), "a");
  EXPECT_EQ(d.getOptional<std::string>("gone"), std::nullopt);
  EXPECT_EQ(d.getOptional<std::string>("nothing"), std::nullopt);
  EXPECT_EQ(d.getOptional<std::int64_t>("n"), 1);

  struct Failure {
    std::function<void()> read;
    Kind kind;
    const char* path;
  };
  const Failure failures[] = {
      {[&] { d.get<std::string>("nothing"); }, Kind::keyNotFound, "nothing"},
      {[&] { d.get<std::string>("gone"); }, Kind::valueNotFound, "gone"},
      {[&] { d.get<std::string>("n"); }, Kind::typeMismatch, "n"},
      {[&] { d.getOptional<std::string>("n"); }, Kind::typeMismatch, "n"},
      {[&] { d.at("name").get<std::string>("x"); }, Kind::typeMismatch, "name"},
      {[&] { d.at("extra").at("x").get<std::string>("y"); }, Kind::typeMismatch, "extra.x"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.path);
    const auto failure = failureOf(f.read);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), f.kind);
    EXPECT_EQ(failure->codingPath(), f.path);
  }
}

TEST(JsonObjects, ErrorsNameTheNestedPathAndDescribeThemselves) {
  const Value value = parse(R"({"words":[{"start":1},{"start":"2"}],"kind":{"summary":{}}})");
  const Decoder d(value);
  auto failure = failureOf([&] {
    for (const Decoder& word : d.at("words").elements()) word.get<double>("start");
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), Kind::typeMismatch);
  EXPECT_EQ(failure->codingPath(), "words[1].start");
  EXPECT_EQ(failure->description(),
            "Type mismatch at \"words[1].start\": Expected to decode Double but found a string instead.");

  failure = failureOf([&] { d.at("kind").singleCase({"summary"}).second.get<std::string>("category"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), Kind::keyNotFound);
  EXPECT_EQ(failure->codingPath(), "kind.summary.category");
  EXPECT_EQ(failure->debugDescription(), "No value associated with key \"category\".");
}

TEST(JsonSingleCase, ExactlyOneKnownCaseKeyMustBePresent) {
  struct Case {
    const char* text;
    std::optional<std::size_t> chosen;  // none: fails
    Kind kind = Kind::typeMismatch;
  };
  const Case cases[] = {
      {R"({})", std::nullopt},
      {R"({"other":{}})", std::nullopt},
      {R"({"a":{},"b":{}})", std::nullopt},
      {R"({"a":{},"other":1})", 0},
      {R"({"b":{"ignored":true}})", 1},
      {R"({"b":5})", std::nullopt},
      {R"({"b":null})", std::nullopt, Kind::valueNotFound},
      {R"([])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Value kind = parse(c.text);
    const Value value = Value{{"kind", kind}};
    std::optional<std::size_t> chosen;
    const auto failure = failureOf([&] { chosen = Decoder(value).at("kind").singleCase({"a", "b"}).first; });
    EXPECT_EQ(chosen, c.chosen);
    if (!c.chosen) {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->kind(), c.kind);
    }
  }
  const Value twoCases = parse(R"({"a":{},"b":{}})");
  const auto failure = failureOf([&] { Decoder(twoCases).singleCase({"a", "b"}); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->debugDescription(), "Invalid number of keys found, expected one.");
}

enum class Shade { light, dark };
constexpr RawValueTable<Shade, 2> rawValueTable(Shade) {
  return {"Shade", {{{Shade::light, "light"}, {Shade::dark, "dark-mode"}}}, true};
}

TEST(JsonRawValues, DecodeOnlyExactRawValues) {
  static_assert(allCases<Shade>() == std::array{Shade::light, Shade::dark});
  EXPECT_EQ(rawValue(Shade::dark), "dark-mode");
  EXPECT_EQ(fromRawValue<Shade>("dark-mode"), Shade::dark);
  EXPECT_EQ(fromRawValue<Shade>("dark"), std::nullopt);
  EXPECT_EQ(encodeText(std::vector{Shade::light, Shade::dark}), R"(["light","dark-mode"])");
  EXPECT_EQ(decodeText<std::vector<Shade>>(R"(["dark-mode","light"])"),
            (std::vector{Shade::dark, Shade::light}));

  for (const char* text : {R"("Light")", R"("")", "1"}) {
    SCOPED_TRACE(text);
    const auto failure = failureOf([&] { decodeText<Shade>(text); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), std::string(text) == "1" ? Kind::typeMismatch : Kind::dataCorrupted);
  }
}

struct Pair {
  std::string name;
  std::optional<double> weight;
  bool operator==(const Pair&) const = default;
  Json toJson() const { return ObjectEncoder().put("name", name).putIfPresent("weight", weight).finish(); }
  static Pair fromJson(const Decoder& d) {
    return {d.get<std::string>("name"), d.getOptional<double>("weight")};
  }
};

TEST(JsonRecords, NestedRecordsAndVectorsRoundTrip) {
  const std::vector<Pair> pairs{{"a", 1.5}, {"b", std::nullopt}};
  const std::string text = encodeText(pairs);
  EXPECT_EQ(text, R"([{"name":"a","weight":1.5},{"name":"b"}])");
  EXPECT_EQ(decodeText<std::vector<Pair>>(text), pairs);
  const auto failure = failureOf([] { decodeText<std::vector<Pair>>(R"([{"name":"a"},null])"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), Kind::valueNotFound);
  EXPECT_EQ(failure->codingPath(), "[1]");
}

}  // namespace
}  // namespace tessary::json
