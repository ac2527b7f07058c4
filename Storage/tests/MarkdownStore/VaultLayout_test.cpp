#include "Storage/MarkdownStore/VaultLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::vault {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;

TEST(VaultLayout, SourcesLiveInAFolderPerKind) {
  EXPECT_EQ(sourceRelativePath(DocumentID("doc_a"), DocumentKind::meeting), "notes/meetings/doc_a.md");
  EXPECT_EQ(sourceRelativePath(DocumentID("doc_a"), DocumentKind::importedFile),
            "notes/transcripts/doc_a.md");
  EXPECT_EQ(sourceRelativePath(DocumentID("doc_a"), DocumentKind::dictation), "notes/dictations/doc_a.md");
  // Ids are used unchanged, whatever their form.
  EXPECT_EQ(sourceRelativePath(DocumentID("Meeting: 1 ."), DocumentKind::meeting),
            "notes/meetings/Meeting: 1 ..md");
}

TEST(VaultLayout, OutputsAreNamedByIdSubtypeAndStamp) {
  struct Case {
    OutputKind kind;
    std::optional<Language> lang;
    fs::path expected;
  };
  const Case cases[] = {
      {OutputKind::summary("general"), std::nullopt, "notes/summaries/doc_a.general.S.md"},
      {OutputKind::summary("edited"), Language("fr"), "notes/summaries/doc_a.edited.S.md"},
      {OutputKind::translation(Language("hi")), std::nullopt, "notes/transcripts/doc_a.hi.S.md"},
      {OutputKind::translation(Language("hi")), Language("es"), "notes/transcripts/doc_a.es.S.md"},
      {OutputKind::create("dictation"), Language("fr"), "notes/outputs/doc_a.dictation.S.md"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outputRelativePath(c.kind, DocumentID("doc_a"), c.lang, "S"), c.expected);
  }
}

TEST(VaultLayout, RefusesNamesThatCouldLeaveTheirFolder) {
  const std::string ids[] = {"", ".", "..", "a/b", "../../etc/passwd", std::string("nul\0byte", 8)};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_THROW(sourceRelativePath(DocumentID(id), DocumentKind::meeting), TessaryError);
    EXPECT_THROW(outputRelativePath(OutputKind::summary("general"), DocumentID(id), std::nullopt, "S"),
                 TessaryError);
  }
  EXPECT_THROW(outputRelativePath(OutputKind::summary("../x"), DocumentID("doc_a"), std::nullopt, "S"),
               TessaryError);
  EXPECT_THROW(outputRelativePath(OutputKind::create("a/b"), DocumentID("doc_a"), std::nullopt, "S"),
               TessaryError);
  EXPECT_THROW(
      outputRelativePath(OutputKind::translation(Language("en")), DocumentID("doc_a"), Language("x/y"), "S"),
      TessaryError);
}

TEST(VaultLayout, StampIsHexMillisecondsAndAFreshUuidPrefix) {
  const Date now = Date::fromReferenceSeconds(721692800.5);
  const std::string stamp = outputStamp(now);
  EXPECT_THAT(stamp, MatchesRegex("0000018bcfe569f4-[0-9a-f]{8}"));
  EXPECT_THAT(outputStamp(Date::fromUnixSeconds(0)), MatchesRegex("0000000000000000-[0-9a-f]{8}"));
  std::set<std::string> sameMillisecond;
  for (int i = 0; i < 20; ++i) sameMillisecond.insert(outputStamp(now));
  EXPECT_EQ(sameMillisecond.size(), 20u);
}

}  // namespace
}  // namespace tessary::vault
