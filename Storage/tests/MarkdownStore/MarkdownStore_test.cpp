#include "Storage/MarkdownStore/MarkdownStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/Clock.h"
#include "Storage/MarkdownStore/SearchStubs.h"
#include "VaultTestSupport.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::UnorderedElementsAre;
using vault::testing::sampleDocument;
using vault::testing::TemporaryFolder;

struct InjectedFault : std::runtime_error {
  InjectedFault() : std::runtime_error("injected fault") {}
};

class MarkdownStoreTest : public ::testing::Test {
 protected:
  // Every file below `folder`, relative to it, sorted; temporaries show up too.
  static std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string contentOf(const fs::path& file) { return files::readFile(file); }

  // A hook that fails the named step once `armed` is set.
  files::FaultHook failingAt(std::string step) {
    return [this, step = std::move(step)](std::string_view current, const fs::path&) {
      if (armed && current == step) throw InjectedFault();
    };
  }

  std::vector<std::string> logLines;
  log::ScopedSink sink{[this](std::string_view line) { logLines.emplace_back(line); }};
  TemporaryFolder folder;
  fs::path root = folder / "vault";
  MarkdownStore store{root};
  bool armed = false;
};

TEST_F(MarkdownStoreTest, WritesEachKindIntoItsFolderAndReadsItBack) {
  const std::pair<DocumentKind, std::string> kinds[] = {{DocumentKind::meeting, "meetings"},
                                                        {DocumentKind::importedFile, "transcripts"},
                                                        {DocumentKind::dictation, "dictations"}};
  for (const auto& [kind, folderName] : kinds) {
    const Document document = sampleDocument("doc_" + folderName, kind);
    const fs::path written = store.write(document, "Body of " + folderName + "\n");
    EXPECT_EQ(written, root / "notes" / folderName / ("doc_" + folderName + ".md"));
    EXPECT_EQ(contentOf(written), vault::sourceFileText(document, "Body of " + folderName + "\n"));
    EXPECT_EQ(store.read(document.id), (DocumentSource{document, "Body of " + folderName + "\n"}));
  }
  EXPECT_THAT(filesBelow(root),
              ElementsAre("notes/dictations/doc_dictations.md", "notes/meetings/doc_meetings.md",
                          "notes/transcripts/doc_transcripts.md"));
  EXPECT_THAT(store.allDocuments(),
              UnorderedElementsAre(DocumentID("doc_meetings"), DocumentID("doc_transcripts"),
                                   DocumentID("doc_dictations")));
}

TEST_F(MarkdownStoreTest, ReadKnowsOnlyWhatThisStoreRegistered) {
  const Document document = sampleDocument("doc_1");
  store.write(document, "body");

  MarkdownStore nextLaunch(root);
  try {
    nextLaunch.read(document.id);
    ADD_FAILURE() << "read an unregistered document";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error, TessaryError::notFound("document doc_1"));
  }
  EXPECT_TRUE(nextLaunch.allDocuments().empty());
  EXPECT_EQ(nextLaunch.rawSource(document.id), contentOf(root / "notes/meetings/doc_1.md"));

  nextLaunch.write(document, "body");
  EXPECT_EQ(nextLaunch.read(document.id).body, "body");

  // The fields come from the file, even an id other than the one asked for.
  const std::string otherId = vault::sourceFileText(sampleDocument("doc_other"), "x");
  ASSERT_TRUE(nextLaunch.restoreSource(document.id, DocumentKind::meeting, otherId));
  EXPECT_EQ(nextLaunch.read(document.id).document.id, DocumentID("doc_other"));
}

TEST_F(MarkdownStoreTest, ReadReportsFileAndParseFailures) {
  ASSERT_TRUE(store.restoreSource(DocumentID("doc_bad"), DocumentKind::dictation, "no header"));
  try {
    store.read(DocumentID("doc_bad"));
    ADD_FAILURE() << "parsed";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error, TessaryError::invalidInput("missing front-matter delimiter"));
  }
  fs::remove(root / "notes/dictations/doc_bad.md");
  EXPECT_THROW(store.read(DocumentID("doc_bad")), fs::filesystem_error);
}

TEST_F(MarkdownStoreTest, KindChangeLeavesTheOldFileAndDeleteRemovesBoth) {
  Document document = sampleDocument("doc_1", DocumentKind::meeting);
  store.write(document, "as a meeting");
  document.kind = DocumentKind::dictation;
  store.write(document, "as a dictation");

  EXPECT_THAT(store.sourceURL(document.id),
              ElementsAre(root / "notes/dictations/doc_1.md", root / "notes/meetings/doc_1.md",
                          root / "notes/transcripts/doc_1.md", root / "notes/dictations/doc_1.md"));
  EXPECT_THAT(*store.rawSource(document.id), HasSubstr("as a dictation"));

  EXPECT_TRUE(store.deleteSource(document.id));
  EXPECT_TRUE(filesBelow(root / "notes/meetings").empty());
  EXPECT_TRUE(filesBelow(root / "notes/dictations").empty());
  EXPECT_FALSE(store.rawSource(document.id));
  EXPECT_TRUE(store.allDocuments().empty());
  EXPECT_THAT(store.sourceURL(document.id),
              ElementsAre(root / "notes/meetings/doc_1.md", root / "notes/transcripts/doc_1.md",
                          root / "notes/dictations/doc_1.md"));
}

TEST_F(MarkdownStoreTest, DeleteWithoutFilesStillForgetsTheDocumentAndKeepsOutputs) {
  const Document document = sampleDocument("doc_1");
  store.write(document, "body");
  const fs::path output =
      store.writeDerived(OutputKind::summary("general"), document.id, std::nullopt, "sum");
  fs::remove(root / "notes/meetings/doc_1.md");

  EXPECT_FALSE(store.deleteSource(document.id));
  EXPECT_TRUE(store.allDocuments().empty());
  EXPECT_THROW(store.read(document.id), TessaryError);
  EXPECT_TRUE(fs::exists(output));
  EXPECT_TRUE(logLines.empty());
}

TEST_F(MarkdownStoreTest, RestoreWritesTheGivenKindsFolderAndRegistersIt) {
  const Document document = sampleDocument("doc_1", DocumentKind::meeting);
  store.write(document, "meeting body");
  const std::string raw = "---\nnot even valid: \"\n---\n\x01 raw bytes kept";
  ASSERT_TRUE(store.restoreSource(document.id, DocumentKind::importedFile, raw));

  EXPECT_EQ(contentOf(root / "notes/transcripts/doc_1.md"), raw);
  EXPECT_EQ(contentOf(root / "notes/meetings/doc_1.md"), vault::sourceFileText(document, "meeting body"));
  EXPECT_EQ(store.rawSource(document.id), raw);
  EXPECT_EQ(store.sourceURL(document.id).front(), root / "notes/transcripts/doc_1.md");
}

TEST_F(MarkdownStoreTest, DerivedOutputsAreBodyOnlyFilesWithUniqueNames) {
  auto clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(721692800.5));
  Clock::withClock(clock, [&] {
    const DocumentID id("doc_1");
    const fs::path first =
        store.writeDerived(OutputKind::translation(Language("hi")), id, std::nullopt, "नमस्ते");
    const fs::path second =
        store.writeDerived(OutputKind::translation(Language("hi")), id, Language("es"), "hola");
    const fs::path third =
        store.writeDerived(OutputKind::translation(Language("hi")), id, std::nullopt, "again");
    const fs::path created = store.writeDerived(OutputKind::create("dictation"), id, Language("es"), "text");

    EXPECT_THAT(first.string(),
                MatchesRegex(".*/notes/transcripts/doc_1\\.hi\\.0000018bcfe569f4-[0-9a-f]{8}\\.md"));
    EXPECT_THAT(second.string(),
                MatchesRegex(".*/notes/transcripts/doc_1\\.es\\.0000018bcfe569f4-[0-9a-f]{8}\\.md"));
    EXPECT_THAT(created.string(), MatchesRegex(".*/notes/outputs/doc_1\\.dictation\\..*\\.md"));
    EXPECT_NE(first, third);  // same millisecond, different files
    EXPECT_EQ(contentOf(first), "नमस्ते");
    EXPECT_EQ(contentOf(third), "again");
  });
  EXPECT_EQ(filesBelow(root).size(), 4u);
  EXPECT_TRUE(store.allDocuments().empty());
}

TEST_F(MarkdownStoreTest, AFailedWriteStepLeavesTheOldFileAndRegistration) {
  for (const std::string step : {"encode", "createDirectory", "write"}) {
    SCOPED_TRACE(step);
    TemporaryFolder vault;
    MarkdownStore faulty(vault.path(), failingAt(step));
    Document document = sampleDocument("doc_1");
    faulty.write(document, "old body");
    const std::string before = contentOf(vault / "notes/meetings/doc_1.md");

    armed = true;
    document.title = "New title";
    EXPECT_THROW(faulty.write(document, "new body"), InjectedFault);
    document.kind = DocumentKind::dictation;
    EXPECT_THROW(faulty.write(document, "new body"), InjectedFault);
    if (step != "encode") {
      EXPECT_THROW(faulty.writeDerived(OutputKind::summary("general"), document.id, std::nullopt, "x"),
                   InjectedFault);
      EXPECT_FALSE(faulty.restoreSource(document.id, DocumentKind::importedFile, "restored"));
      EXPECT_THAT(logLines.back(), HasSubstr("[markdown] could not restore source doc_1: injected fault"));
    }
    armed = false;

    EXPECT_EQ(contentOf(vault / "notes/meetings/doc_1.md"), before);
    EXPECT_THAT(filesBelow(vault.path()), ElementsAre("notes/meetings/doc_1.md"));
    EXPECT_EQ(faulty.read(document.id).body, "old body");
  }
}

TEST_F(MarkdownStoreTest, FailedReadAndRemoveStepsAreReportedTheirOwnWay) {
  MarkdownStore readFails(root, failingAt("read"));
  MarkdownStore decodeFails(root, failingAt("decode"));
  MarkdownStore removeFails(root, failingAt("remove"));
  const Document document = sampleDocument("doc_1");
  for (MarkdownStore* each : {&readFails, &decodeFails, &removeFails}) each->write(document, "body");

  armed = true;
  EXPECT_THROW(readFails.read(document.id), InjectedFault);
  EXPECT_FALSE(readFails.rawSource(document.id));  // every candidate skipped
  EXPECT_THROW(decodeFails.read(document.id), InjectedFault);
  EXPECT_TRUE(decodeFails.rawSource(document.id));

  EXPECT_FALSE(removeFails.deleteSource(document.id));
  EXPECT_TRUE(fs::exists(root / "notes/meetings/doc_1.md"));
  EXPECT_TRUE(removeFails.allDocuments().empty());
  // Logged once per candidate that names the file: the registered one, then its conventional twin.
  EXPECT_THAT(logLines, ElementsAre("[markdown] could not delete source doc_1: injected fault",
                                    "[markdown] could not delete source doc_1: injected fault"));
}

TEST_F(MarkdownStoreTest, RefusesIdsAndNamesThatCannotBeFileNames) {
  for (const std::string id : {"", ".", "..", "a/b", "../escape", "/etc/passwd"}) {
    SCOPED_TRACE(id);
    const Document document = sampleDocument(id);
    try {
      store.write(document, "body");
      ADD_FAILURE() << "written";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
    }
    EXPECT_THROW(store.writeDerived(OutputKind::summary("general"), document.id, std::nullopt, "x"),
                 TessaryError);
    EXPECT_FALSE(store.restoreSource(document.id, DocumentKind::meeting, "x"));
    EXPECT_THAT(store.sourceURL(document.id), ::testing::IsEmpty());
    EXPECT_FALSE(store.rawSource(document.id));
    EXPECT_FALSE(store.deleteSource(document.id));
    EXPECT_THROW(store.read(document.id), TessaryError);
  }
  EXPECT_THROW(store.writeDerived(OutputKind::create("../../x"), DocumentID("doc_1"), std::nullopt, "x"),
               TessaryError);
  Document badLanguage = sampleDocument("doc_1");
  badLanguage.lang = {Language("en\ncontentHash: forged")};
  EXPECT_THROW(store.write(badLanguage, "body"), TessaryError);

  EXPECT_TRUE(filesBelow(folder.path()).empty());
  EXPECT_TRUE(store.allDocuments().empty());
  EXPECT_THAT(logLines[0], HasSubstr("[markdown] could not restore source : Invalid input: the identifier"));
}

class MarkdownStoreLinkTest : public MarkdownStoreTest {
 protected:
  void SetUp() override {
    files::createDirectories(outside);
    files::createDirectories(root / "notes");
    files::writeFileAtomically(outside / "doc_1.md", secret);
  }
  fs::path outside = folder / "outside";
  std::string secret = vault::sourceFileText(sampleDocument("doc_1"), "outside the vault");
};

TEST_F(MarkdownStoreLinkTest, AFolderLinkedOutOfTheVaultIsNeitherWrittenNorReadNorDeleted) {
  fs::create_directory_symlink(outside, root / "notes" / "meetings");
  fs::create_directory_symlink(outside, root / "notes" / "summaries");
  const Document document = sampleDocument("doc_1");

  EXPECT_THROW(store.write(document, "body"), TessaryError);
  EXPECT_THROW(store.writeDerived(OutputKind::summary("general"), document.id, std::nullopt, "x"),
               TessaryError);
  EXPECT_FALSE(store.restoreSource(document.id, DocumentKind::meeting, "x"));
  EXPECT_FALSE(store.rawSource(document.id));
  EXPECT_FALSE(store.deleteSource(document.id));
  EXPECT_THAT(logLines.back(), HasSubstr("[markdown] could not delete source doc_1: "));

  EXPECT_THAT(filesBelow(outside), ElementsAre("doc_1.md"));
  EXPECT_EQ(contentOf(outside / "doc_1.md"), secret);
}

TEST_F(MarkdownStoreLinkTest, AFileLinkedOutOfTheVaultIsNotRead) {
  const Document document = sampleDocument("doc_1");
  store.write(document, "inside");
  // Swapped for a link after it was registered.
  fs::remove(root / "notes/meetings/doc_1.md");
  fs::create_symlink(outside / "doc_1.md", root / "notes/meetings/doc_1.md");

  EXPECT_THROW(store.read(document.id), TessaryError);
  EXPECT_FALSE(store.rawSource(document.id));
  EXPECT_FALSE(store.deleteSource(document.id));
  EXPECT_EQ(contentOf(outside / "doc_1.md"), secret);
}

TEST_F(MarkdownStoreLinkTest, LinksThatStayInsideTheVaultAreFine) {
  fs::create_directory_symlink(root, folder / "vault-link");
  fs::create_directory(root / "notes" / "archive");
  fs::create_directory_symlink(root / "notes" / "archive", root / "notes" / "dictations");
  MarkdownStore linked(folder / "vault-link");
  const Document document = sampleDocument("doc_1", DocumentKind::dictation);

  EXPECT_EQ(linked.write(document, "body"), folder / "vault-link/notes/dictations/doc_1.md");
  EXPECT_EQ(contentOf(root / "notes/archive/doc_1.md"), vault::sourceFileText(document, "body"));
  EXPECT_EQ(linked.read(document.id).body, "body");
  EXPECT_TRUE(linked.deleteSource(document.id));
  EXPECT_FALSE(fs::exists(root / "notes/archive/doc_1.md"));
}

TEST(MarkdownStoreStubs, WatchEndsAtOnceAndSearchesFindNothing) {
  TemporaryFolder folder;
  MarkdownStore store(folder.path());
  const auto changes = store.watch();
  EXPECT_FALSE(changes->next());
  EXPECT_TRUE(changes->isTerminated());
  EXPECT_TRUE(SearchIndex().match("anything", Scope::all()).empty());
  const float vector[] = {0.5f, 1.0f};
  EXPECT_TRUE(VectorIndex().knn(vector, 10, Scope::document(DocumentID("doc_1"))).empty());
  EXPECT_TRUE(fs::is_empty(folder.path()));

  const FileChange change{"/v/notes/a.md", FileChange::Kind::modified};
  EXPECT_EQ(change, (FileChange{"/v/notes/a.md", FileChange::Kind::modified}));
  EXPECT_NE(change, (FileChange{"/v/notes/a.md", FileChange::Kind::deleted}));
  EXPECT_EQ(std::hash<FileChange::Kind>()(FileChange::Kind::deleted),
            std::hash<std::string_view>()("deleted"));
  EXPECT_EQ(rawValue(FileChange::Kind::created), "created");
}

}  // namespace
}  // namespace tessary
