#include "Modes/Vocabulary/Vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tessary {
namespace {

using Rules = std::vector<VocabularyRule>;

struct ReplacementCase {
  const char* name;
  Rules rules;
  std::string input;
  std::string expected;
};

class VocabularyReplacement : public testing::TestWithParam<ReplacementCase> {};

TEST_P(VocabularyReplacement, RewritesWholeWordsIgnoringCase) {
  const ReplacementCase& c = GetParam();
  const VocabularySnapshot snapshot(c.rules);
  EXPECT_EQ(snapshot.apply(c.input), c.expected);
  EXPECT_EQ(VocabReplacer::apply(snapshot, c.input), c.expected);
}

const Rules kNewYork{{"new york", "New York"}};
const Rules kCat{{"cat", "dog"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, VocabularyReplacement,
    testing::Values(
        ReplacementCase{"case_insensitive", kNewYork, "I moved to NEW YORK.", "I moved to New York."},
        ReplacementCase{"joined_words_untouched", kNewYork, "newyork", "newyork"},
        ReplacementCase{"two_spaces_untouched", kNewYork, "new  york", "new  york"},
        ReplacementCase{"line_break_untouched", kNewYork, "new\nyork", "new\nyork"},
        ReplacementCase{"word_alone", kCat, "cat", "dog"},
        ReplacementCase{"capitalised_with_comma", kCat, "Cat, then (cat)", "dog, then (dog)"},
        ReplacementCase{"not_inside_longer_words", kCat, "cats concat cat_1 cat2", "cats concat cat_1 cat2"},
        ReplacementCase{"not_after_a_digit", kCat, "2cat", "2cat"},
        ReplacementCase{"punctuated_trigger", Rules{{"a.m.", "AM"}}, "at nine a.m. sharp",
                        "at nine AM sharp"},
        ReplacementCase{"punctuated_trigger_needs_boundary", Rules{{"a.m.", "AM"}}, "a.m.x", "a.m.x"},
        ReplacementCase{"longer_trigger_first", Rules{{"new", "N"}, {"new york", "NY"}}, "new york new",
                        "NY N"},
        ReplacementCase{"longer_trigger_first_reversed", Rules{{"new york", "NY"}, {"new", "N"}}, "new york",
                        "NY"},
        ReplacementCase{"first_of_equal_triggers_wins", Rules{{"teh", "the"}, {"TEH", "THE"}}, "Teh end",
                        "the end"},
        ReplacementCase{"trimmed_trigger_spaced_replacement", Rules{{"  teh  ", " the "}}, "teh|teh",
                        " the | the "},
        ReplacementCase{"empty_replacement_keeps_spaces", Rules{{"um", ""}}, "so um yes", "so  yes"},
        ReplacementCase{"accents_are_significant", Rules{{"cafe", "Café"}}, "café cafe", "café Café"},
        ReplacementCase{"decomposed_matches_precomposed", Rules{{"caf\u00e9", "CAFE"}}, "cafe\u0301 time",
                        "CAFE time"},
        ReplacementCase{"precomposed_matches_decomposed", Rules{{"cafe\u0301", "CAFE"}}, "Caf\u00c9!",
                        "CAFE!"},
        ReplacementCase{"accented_letters_fold", Rules{{"élan", "Élan"}}, "ÉLAN vital", "Élan vital"},
        ReplacementCase{"accented_letter_is_a_word_character", Rules{{"caf", "X"}}, "café", "café"},
        ReplacementCase{"emoji_trigger", Rules{{"🚀 launch", "Launch 🚀"}}, "go 🚀 LAUNCH now",
                        "go Launch 🚀 now"},
        ReplacementCase{"emoji_is_not_a_word_character", kCat, "🐈cat🐈", "🐈dog🐈"},
        ReplacementCase{"replacement_not_rescanned", Rules{{"a", "b"}, {"b", "a"}}, "a b", "b a"},
        ReplacementCase{"boundary_reads_the_input", Rules{{"x", "word"}, {"y", "Y"}}, "x y", "word Y"},
        ReplacementCase{"overlapping_triggers_do_not_overlap", Rules{{"ab ab", "Q"}}, "ab ab ab", "Q ab"},
        ReplacementCase{"non_word_neighbour_from_the_input", Rules{{"dr", "Doctor"}, {"smith", "Smith"}},
                        "dr smith", "Doctor Smith"},
        ReplacementCase{"case_of_text_kept_elsewhere", kCat, "The CAT Sat", "The dog Sat"},
        ReplacementCase{"empty_text", kCat, "", ""}),
    [](const testing::TestParamInfo<ReplacementCase>& info) { return std::string(info.param.name); });

TEST(VocabularySnapshot, BlankTriggersApplyNothingButStayInTheRules) {
  const VocabularySnapshot blank(Rules{{"", "x"}, {"  \n\t", "y"}});
  EXPECT_TRUE(blank.isEmpty());
  EXPECT_EQ(blank.rules().size(), 2u);
  EXPECT_EQ(blank.apply("x y"), "x y");
  EXPECT_NE(blank.identity(), VocabularySnapshot::none().identity());
  EXPECT_NE(blank, VocabularySnapshot::none());
}

TEST(VocabularySnapshot, NoneAndUnavailableDiffer) {
  const VocabularySnapshot& none = VocabularySnapshot::none();
  const VocabularySnapshot& unavailable = VocabularySnapshot::unavailable();
  EXPECT_TRUE(none.isAvailable());
  EXPECT_FALSE(unavailable.isAvailable());
  EXPECT_TRUE(none.isEmpty());
  EXPECT_TRUE(unavailable.isEmpty());
  EXPECT_EQ(none.apply("anything"), "anything");
  EXPECT_EQ(unavailable.apply("anything"), "anything");
  EXPECT_NE(none, unavailable);
  EXPECT_EQ(none, VocabularySnapshot(Rules{}));
  EXPECT_EQ(&none, &VocabularySnapshot::none());
}

TEST(VocabularySnapshot, DigestNamesTheExactRuleList) {
  EXPECT_EQ(VocabularySnapshot::none().identity(),
            "76b5981ac2738026ac75941aa192e3d17e23959ea298e25ac878f7c679f83b45");
  EXPECT_EQ(VocabularySnapshot::unavailable().identity(),
            "71fefdda881ee945ba68b03e124c35ced7f02df3f8f2a69e8633d619ef78cebf");
  // Untrimmed triggers and blank rules are part of the name.
  EXPECT_EQ(VocabularySnapshot(Rules{{"  teh ", "the"}, {"", "blank"}}).identity(),
            "bd7b183ae5683dcd73d533d5673fcef53ef28b55391765505c48e3c4aec68cff");
  EXPECT_EQ(VocabularySnapshot(Rules{{"café", "Café 🚀"}}).identity(),
            "a2f05a86207d9c13ab64ff704a4526e294102b0ef04af4236cb4f2a08fbb7943");
}

TEST(VocabularySnapshot, OrderMattersToEqualityAndIdentity) {
  const VocabularySnapshot forward(Rules{{"teh", "the"}, {"adn", "and"}});
  const VocabularySnapshot reversed(Rules{{"adn", "and"}, {"teh", "the"}});
  EXPECT_NE(forward, reversed);
  EXPECT_NE(forward.identity(), reversed.identity());
  EXPECT_EQ(forward.apply("teh adn"), reversed.apply("teh adn"));
  EXPECT_EQ(forward, VocabularySnapshot(Rules{{"teh", "the"}, {"adn", "and"}}));
  // Spaces around a trigger change the name although they rewrite alike.
  EXPECT_NE(VocabularySnapshot(Rules{{"teh", "the"}}).identity(),
            VocabularySnapshot(Rules{{" teh", "the"}}).identity());
}

TEST(VocabularySnapshot, NormalizeTrimsAndLowercases) {
  EXPECT_EQ(VocabularyRule::normalize("  New YORK\n"), "new york");
  EXPECT_EQ(VocabularyRule::normalize("ÉLAN"), "élan");
}

Segment segment(std::int64_t idx, std::string text) {
  return Segment{.id = SegmentID("seg-" + std::to_string(idx)),
                 .documentID = DocumentID("doc"),
                 .idx = idx,
                 .source = SegmentSource::transcript,
                 .speaker = "Ann",
                 .tsStart = 1.5,
                 .tsEnd = 2.5,
                 .text = std::move(text),
                 .words = std::vector<Word>{{"teh", 1.5, 2.0}}};
}

TEST(VocabularySegments, ChangesOnlyTheText) {
  const VocabularySnapshot snapshot(Rules{{"teh", "the"}});
  const std::vector<Segment> input{segment(0, "teh cat"), segment(1, "no change")};
  const std::vector<Segment> output = VocabReplacer::apply(snapshot, input);
  ASSERT_EQ(output.size(), 2u);
  Segment expected = input[0];
  expected.text = "the cat";
  EXPECT_EQ(output[0], expected);  // words still hold what was heard
  EXPECT_EQ(output[1], input[1]);
  EXPECT_TRUE(snapshot.apply(std::vector<Segment>{}).empty());
  EXPECT_EQ(VocabularySnapshot::none().apply(input), input);
}

TEST(VocabularySnapshot, CopiesAreSharedAcrossThreads) {
  const VocabularySnapshot snapshot(Rules{{"teh", "the"}});
  std::vector<std::string> results(4);
  {
    std::vector<std::jthread> threads;
    for (std::size_t k = 0; k < results.size(); ++k)
      threads.emplace_back([copy = snapshot, &results, k] { results[k] = copy.apply("teh end of teh day"); });
  }
  for (const std::string& result : results) EXPECT_EQ(result, "the end of the day");
}

}  // namespace
}  // namespace tessary
