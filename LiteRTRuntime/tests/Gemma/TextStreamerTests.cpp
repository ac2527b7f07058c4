#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LiteRTRuntime/Gemma/TextStreamer.h"

namespace tessary::litert::gemma {
namespace {

// Each id stands for the bytes at that index of a table, so a test spells
// out how a tokenizer splits text into pieces.
struct StreamCase {
  std::string name;
  std::vector<std::string> tokenBytes;
  std::vector<std::string> pieces;  // what each push returns
  std::string flushed;
};

TEST(TextStreamerTest, EmitsOnlyCompleteCharacters) {
  const std::vector<StreamCase> cases = {
      {"ascii", {"He", "llo"}, {"He", "llo"}, ""},
      {"e acute split over byte tokens", {"caf", "\xC3", "\xA9", "!"}, {"caf", "", "\xC3\xA9", "!"}, ""},
      {"four-byte emoji", {"\xF0\x9F", "\x98", "\x80", " ok"}, {"", "", "\xF0\x9F\x98\x80", " ok"}, ""},
      {"unfinished at the end", {"a", "\xE2\x82"}, {"a", ""}, "\xEF\xBF\xBD"},
      {"stray continuation byte", {"a", "\xA9", "b"}, {"a", "\xEF\xBF\xBD", "b"}, ""},
      {"lead byte cut short",
       {"\xC3", "x"},
       {"",
        "\xEF\xBF\xBD"
        "x"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextStreamer streamer([&](const std::vector<std::int64_t>& ids) {
      std::string text;
      for (auto id : ids) text += c.tokenBytes.at(static_cast<std::size_t>(id));
      return text;
    });
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < c.tokenBytes.size(); ++i)
      pieces.push_back(streamer.push(static_cast<std::int64_t>(i)));
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(streamer.flush(), c.flushed);
  }
}

TEST(TextStreamerTest, RewrittenEarlierTextIsNotRepeated) {
  // A detokeniser that drops a leading space once more text follows.
  TextStreamer streamer([](const std::vector<std::int64_t>& ids) {
    return ids.size() == 1 ? std::string(" a") : std::string("ab");
  });
  EXPECT_EQ(streamer.push(0), " a");
  EXPECT_EQ(streamer.push(1), "");
  EXPECT_EQ(streamer.flush(), "");
}

}  // namespace
}  // namespace tessary::litert::gemma
