#include "Storage/MarkdownStore/FrontMatter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "VaultTestSupport.h"

namespace tessary::vault {
namespace {

using testing::dateAtMilliseconds;
using ::testing::ElementsAre;
using testing::sampleDocument;

TEST(FrontMatterText, WritesEveryFieldInOrderThenTheBodyUnchanged) {
  Document document = sampleDocument();
  document.title = "Plan: Q3, hiring";
  document.lang = {Language::english(), Language::hindi()};
  document.duration = 60.0;
  document.sourceAppBundleID = "us.zoom.xos";
  document.sourceAppName = "zoom.us";
  document.origFilename = "call #4.m4a";

  EXPECT_EQ(sourceFileText(document, "# Notes\nFirst line"),
            "---\n"
            "id: doc_1\n"
            "kind: meeting\n"
            "source: live\n"
            "title: \"Plan: Q3, hiring\"\n"
            "lang: [en, hi]\n"
            "duration: 60.0\n"
            "createdAt: 2023-11-14T22:13:20.123Z\n"
            "updatedAt: 2023-11-14T23:13:20.456Z\n"
            "contentHash: 9f86d081884c7d65\n"
            "sourceAppBundleID: us.zoom.xos\n"
            "sourceAppName: zoom.us\n"
            "origFilename: \"call #4.m4a\"\n"
            "---\n"
            "# Notes\nFirst line");
}

TEST(FrontMatterText, LeavesOutAbsentOptionalsAndWritesEmptyLanguageList) {
  Document document = sampleDocument("doc_2", DocumentKind::importedFile);
  document.source = CaptureSource::importFile;
  document.lang = {};
  document.duration.reset();
  EXPECT_EQ(sourceFileText(document, ""),
            "---\n"
            "id: doc_2\n"
            "kind: import\n"
            "source: import\n"
            "title: Weekly sync\n"
            "lang: []\n"
            "createdAt: 2023-11-14T22:13:20.123Z\n"
            "updatedAt: 2023-11-14T23:13:20.456Z\n"
            "contentHash: 9f86d081884c7d65\n"
            "---\n");
}

TEST(FrontMatterText, RefusesLanguageCodesTheListCannotHold) {
  for (const std::string code : {"en,hi", "en\nkind: dictation"}) {
    Document document = sampleDocument();
    document.lang = {Language(code)};
    EXPECT_THROW(sourceFileText(document, "body"), TessaryError) << code;
  }
}

TEST(FrontMatterQuoting, QuotesOnlyWhatWouldNotReadBackAndRoundTrips) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"Weekly sync", "Weekly sync"},
      {"Ünïcödé — 会議", "Ünïcödé — 会議"},
      {"tab\tinside", "tab\tinside"},
      {"", "\"\""},
      {"a: b", "\"a: b\""},
      {"one, two", "\"one, two\""},
      {"#tag", "\"#tag\""},
      {"[draft] {x}", "\"[draft] {x}\""},
      {" leading", "\" leading\""},
      {"trailing ", "\"trailing \""},
      {"line\nbreak", "\"line\\nbreak\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\path", "\"C:\\\\path\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\\n literally", "\"\\\\n literally\""},
      // A CR LF pair is one character, but its line feed would still end the
      // header line: it is escaped.
      {"first\r\nsecond", "\"first\r\\nsecond\""},
      // A quote carrying a combining mark is still a quote byte for the reader.
      {"\"\xCC\x81x\"", "\"\\\"\xCC\x81x\\\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(quotedValue(c.value), c.written);
    EXPECT_EQ(unquotedValue(c.written), c.value);
  }
}

TEST(FrontMatterQuoting, ReadsHandWrittenValues) {
  struct Case {
    std::string raw;
    std::string read;
  };
  const Case cases[] = {
      {"  \"padded\"\t", "padded"},
      {"\t bare value \xC2\xA0", "bare value"},  // tab, blank, no-break space
      {"\"a\\qb\"", "aqb"},                      // unknown escape gives the character
      {"\"ends with \\\"", "ends with \\"},      // a last backslash stays
      {"\"", "\""},                              // one quote is not a quoted value
      {"'single'", "'single'"},
      {"\"a\"b\"", "a\"b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(unquotedValue(c.raw), c.read);
  }
}

std::string header(const std::string& lines, const std::string& body = "") {
  return "---\n" + lines + "---\n" + body;
}

const std::string kRequired =
    "id: doc_9\nkind: dictation\nsource: live\ncreatedAt: 2023-11-14T22:13:20.123Z\n"
    "updatedAt: 2023-11-14T22:13:20.123Z\ncontentHash: abc\n";

TEST(FrontMatterParsing, AppliesTheReadingRulesOfEachField) {
  const DocumentSource minimal = parseSourceFile(header(kRequired, "body"));
  EXPECT_EQ(minimal.document.id.rawValue(), "doc_9");
  EXPECT_EQ(minimal.document.kind, DocumentKind::dictation);
  EXPECT_EQ(minimal.document.title, "");
  EXPECT_TRUE(minimal.document.lang.empty());
  EXPECT_FALSE(minimal.document.duration);
  EXPECT_FALSE(minimal.document.origFilename);
  EXPECT_EQ(minimal.document.createdAt, dateAtMilliseconds(721692800123));
  EXPECT_EQ(minimal.body, "body");

  const DocumentSource full =
      parseSourceFile(header("title: first\n"
                             "no colon on this line\n"
                             "\n"
                             "title: url: http://x\n"  // the later line wins; only the first colon splits
                             "lang:  [ en ,, hi , ] \n"
                             "duration: 12.5\n"
                             "unknown: ignored\n"
                             "origFilename: \"a\\\"b.wav\"\n" +
                             kRequired));
  EXPECT_EQ(full.document.title, "url: http://x");
  EXPECT_THAT(full.document.lang, ElementsAre(Language("en"), Language("hi")));
  EXPECT_EQ(full.document.duration, 12.5);
  EXPECT_EQ(full.document.origFilename, "a\"b.wav");

  struct LangCase {
    std::string value;
    std::vector<Language> expected;
  };
  const LangCase langCases[] = {
      {"[]", {}},
      {"en", {Language("en")}},
      {"[\"en\"]", {Language("\"en\"")}},  // list items are not unquoted
      {"[[en]]", {Language("[en]")}},
  };
  for (const LangCase& c : langCases) {
    EXPECT_EQ(parseSourceFile(header("lang: " + c.value + "\n" + kRequired)).document.lang, c.expected)
        << c.value;
  }
  for (const std::string duration : {"abc", "12s", "", "1,5"}) {
    EXPECT_FALSE(parseSourceFile(header("duration: " + duration + "\n" + kRequired)).document.duration)
        << duration;
  }
}

TEST(FrontMatterParsing, RefusesFilesItCannotRead) {
  struct Case {
    std::string text;
    std::string message;
  };
  auto without = [](const std::string& key) {
    std::string lines;
    std::size_t start = 0;
    while (start < kRequired.size()) {
      const std::size_t end = kRequired.find('\n', start) + 1;
      const std::string line = kRequired.substr(start, end - start);
      if (!line.starts_with(key + ":")) lines += line;
      start = end;
    }
    return lines;
  };
  const Case cases[] = {
      {"", "missing front-matter delimiter"},
      {"---\r\n" + kRequired + "---\r\n", "missing front-matter delimiter"},
      {"--- \n" + kRequired + "---\n", "missing front-matter delimiter"},
      {"---\n" + kRequired, "unterminated front-matter"},
      {"---\n" + kRequired + "---", "unterminated front-matter"},
      {"---\n---\nbody", "unterminated front-matter"},
      {header(without("contentHash")), "malformed front-matter"},
      {header(without("id")), "malformed front-matter"},
      {header(without("updatedAt")), "malformed front-matter"},
      {header("kind: Meeting\n" + without("kind")), "malformed front-matter"},
      {header("source: imported\n" + without("source")), "malformed front-matter"},
      {header("createdAt: 2023-11-14T22:13:20Z\n" + without("createdAt")), "malformed front-matter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseSourceFile(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
      EXPECT_EQ(error.message(), c.message);
    }
  }
}

TEST(FrontMatterRoundTrip, EveryWrittenDocumentReadsBackEqual) {
  std::vector<Document> documents;
  for (const std::string title :
       {"", " both ", "Plan: \"Q3\"\nnext, steps", "C:\\temp\\", "---", "# not a heading", "日本語の会議"}) {
    Document document = sampleDocument("doc_" + std::to_string(documents.size()));
    document.title = title;
    documents.push_back(document);
  }
  Document everything = sampleDocument("id: with \"quotes\"", DocumentKind::importedFile);
  everything.source = CaptureSource::importFile;
  everything.lang = {Language("en"), Language("pt-BR"), Language("zh-Hans")};
  everything.duration = 0.1;
  everything.contentHash = "";
  everything.origFilename = " spaced name .wav";
  everything.sourceAppBundleID = "com.example.app";
  everything.sourceAppName = "App, with comma";
  documents.push_back(everything);
  Document bare = sampleDocument("doc_bare", DocumentKind::dictation);
  bare.lang = {};
  bare.duration.reset();
  bare.createdAt = dateAtMilliseconds(-1);  // just before the reference date
  documents.push_back(bare);

  const std::string bodies[] = {"", "plain", "\n---\nstarts with a rule", "no newline at end", "---\n"};
  for (const Document& document : documents) {
    for (const std::string& body : bodies) {
      SCOPED_TRACE(document.id.rawValue() + " / " + body);
      EXPECT_EQ(parseSourceFile(sourceFileText(document, body)), (DocumentSource{document, body}));
    }
  }
}

}  // namespace
}  // namespace tessary::vault
