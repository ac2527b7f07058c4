// Saving dictations into a throwaway library (real index file and vault).
#include "App/Dictation/Store/DictationStore.h"

#include "App/Dictation/DictationDebugLog.h"
#include "App/DocumentOperations/AppStores.h"
#include "Capture/Wav/WavFile.h"
#include "LibraryFixture.h"

namespace tessary::dictation {
namespace {

using docops::DerivedCommit;
namespace fs = std::filesystem;

class DictationStoreTest : public docops::testing::LibraryTest {
 protected:
  struct Calls {
    std::vector<std::string> titled, indexed;
    std::vector<Output> committed;
  } calls;

  DictationStoreServices services(DocumentStore& documents, std::optional<DerivedCommit::Result> commit = {}) {
    return DictationStoreServices{
        documents,
        [this, commit](const Output& output) {
          calls.committed.push_back(output);
          return commit ? *commit : DerivedCommit::commit(output, std::nullopt);
        },
        [this](const DocumentID& id) { calls.titled.push_back(id.rawValue()); },
        [this](const DocumentID& id) { calls.indexed.push_back(id.rawValue()); },
    };
  }
};

TEST_F(DictationStoreTest, SavesBodyOutputAndReportForEachCleanupState) {
  struct Case {
    DictationResult processed;
    std::string body;
    CleanupState rowState;
    bool hasPath;
    DictationSaveReport report;
  };
  const Case cases[] = {
      {{"Email", CleanupState::cleaned, "Dear team, hi."},
       "# Dictation\n\n## Cleaned\n\nDear team, hi.\n\n## Raw transcript\n\ndear team hi",
       CleanupState::cleaned,
       true,
       {}},
      {{"Raw", CleanupState::bypassed, ""}, "# Dictation\n\n## Raw transcript\n\ndear team hi", CleanupState::bypassed,
       false, {}},
      {{"Email", CleanupState::failed, ""}, "# Dictation\n\n## Raw transcript\n\ndear team hi", CleanupState::failed,
       false, {true, false, false}},
  };
  for (const auto& c : cases) {
    calls = {};
    auto documents = docops::AppStores::documentStore();
    auto s = services(*documents);
    const auto id = DocumentID::make();
    const auto report = DictationStore::save(s, id, {}, "dear team hi", c.processed, 4.5, "org.gnome.gedit", "Text Editor");
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, c.report);
    ASSERT_EQ(calls.committed.size(), 1u);
    EXPECT_EQ(calls.committed[0].cleanup, c.rowState);
    EXPECT_EQ(calls.committed[0].path.has_value(), c.hasPath);
    EXPECT_EQ(calls.committed[0].mode, c.processed.mode);
    EXPECT_EQ(calls.titled, std::vector<std::string>{id.rawValue()});
    EXPECT_EQ(calls.indexed, std::vector<std::string>{id.rawValue()});
    const auto stored = db().document(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, c.processed.text.empty() ? "dear team hi" : "Dear team, hi.");
    EXPECT_EQ(stored->kind, DocumentKind::dictation);
    EXPECT_EQ(stored->sourceAppName, "Text Editor");
    EXPECT_NE(markdown().rawSource(id).value_or("").find(c.body), std::string::npos);
  }
}

TEST_F(DictationStoreTest, AFailedCommitDegradesTheReport) {
  auto documents = docops::AppStores::documentStore();
  auto s = services(*documents, DerivedCommit::Result::leftBehind("x.md", "refused", "busy"));
  const auto report =
      DictationStore::save(s, DocumentID::make(), {}, "raw", {"Email", CleanupState::cleaned, "Clean."}, 1, {}, {});
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, (DictationSaveReport{true, false, true}));
}

TEST_F(DictationStoreTest, AnUnsavedDictationKeepsItsAudioAside) {
  // A document store that refuses every transcript.
  struct Refusing : DocumentStore {
    void create(const Document&) override {}
    void appendSegments(const std::vector<Segment>&) override {}
    std::vector<Segment> segments(const DocumentID&) override { return {}; }
    void recordOutput(const Output&) override {}
    void writeTranscript(const Document&, const std::string&, const std::vector<Segment>&) override {
      throw std::runtime_error("disk full");
    }
    std::string writeDerived(const OutputKind&, const DocumentID&, const std::optional<Language>&,
                             const std::string&) override {
      return "";
    }
    void deleteDocument(const DocumentID&) override {}
    void removeDerived(const std::string&) override {}
  } refusing;
  const auto id = DocumentID::make();
  const std::vector<float> samples(1600, 0.25f);
  const auto audio = DictationStore::writeAudio(samples, id.rawValue());
  auto s = services(refusing);
  EXPECT_FALSE(DictationStore::save(s, id, {}, "raw", {"Raw", CleanupState::bypassed, ""}, 0.1, {}, {}));
  EXPECT_FALSE(fs::exists(audio));
  EXPECT_TRUE(fs::exists(docops::LiveDocumentStore::recoveredRecording(id)));
  EXPECT_TRUE(calls.committed.empty());
}

TEST_F(DictationStoreTest, AudioFiles) {
  const auto empty = DictationStore::writeAudio({}, "empty");
  EXPECT_EQ(capture::readWavFile(empty).samples.size(), 0u);
  const std::vector<float> samples{0.5f, -0.5f};
  const auto written = DictationStore::writeAudio(samples, "two");
  EXPECT_EQ(written, support() / "audio" / "two.wav");
  EXPECT_EQ(capture::readWavFile(written).samples.size(), 2u);

  const auto import = DictationStore::importAudioURL();
  EXPECT_EQ(import.parent_path(), support() / "audio");
  EXPECT_EQ(import.filename().string().rfind("import-", 0), 0u);
  EXPECT_FALSE(fs::exists(import));

  const auto replacement = folder() / "new.wav";
  fs::copy_file(empty, replacement);
  DictationStore::adoptAudio(replacement, "two");
  EXPECT_EQ(capture::readWavFile(written).samples.size(), 0u);  // replaced
  EXPECT_THROW(DictationStore::writeAudio(samples, "../escape"), std::exception);
}

}  // namespace
}  // namespace tessary::dictation
