#include "App/EvaluationCommands/Verbs/ChunkVerbs.h"

#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "App/Memory/PendingIndex.h"
#include "Platform/Preferences/PreferencesFile.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

using ChunkVerbs = VerbFixture;

std::string repeated(std::size_t words, const std::string& word) {
  std::string out;
  for (std::size_t i = 0; i < words; ++i) out += (i ? " " : "") + word;
  return out;
}

TEST(TextSizeBlock, SharesOfCharactersPastEachLimit) {
  EXPECT_EQ(textSizeBlock("T", {}, 0), "T: none\n");
  EXPECT_EQ(textSizeBlock("T", {std::string(1200, 'a')}, 0),
            "T:\n  rows              1\n  chars             1200\n  mean chars        1200\n  longest           1200\n"
            "  past 1000 chars   16.7%\n  past 240 chars    80.0%\n  vector bytes      0\n");
  EXPECT_EQ(textSizeBlock("T", {std::string(1000, 'a'), std::string(1001, 'b') + "é"}, 8),
            "T:\n  rows              2\n  chars             2002\n  mean chars        1001\n  longest           1002\n"
            "  past 1000 chars   0.1%\n  past 240 chars    76.0%\n  vector bytes      8\n");
  EXPECT_EQ(textSizeBlock("T", {"", ""}, 0),
            "T:\n  rows              2\n  chars             0\n  mean chars        0\n  longest           0\n"
            "  past 1000 chars   nan%\n  past 240 chars    nan%\n  vector bytes      0\n");
}

TEST_F(ChunkVerbs, AnEmptyLibrary) {
  OutputCapture capture;
  runChunkStatsVerb(services);
  runReindexChunksVerb(services);
  runReindexDocRepsVerb(services);
  EXPECT_EQ(capture.out(),
            "TURNS (V1 unit — the figures below were real loss): none\n"
            "CHUNKS (V2 unit — nothing truncated; size distribution only): none\n"
            "documents chunked: 0 · still on turns: 0\n"
            "DOC REPS (V3 document-level candidates — finders, never evidence):\n  rows              0\n"
            "  chars             0\n  vector bytes      0\n"
            "migrated documents: 0\nchunks written:     0\nfailed:             0\ncancelled:          false\n"
            "chunks by space:    [:]\npending retries:    0\n"
            "representations built: 0\nskipped (no vectors):  0\nfailed:                0\n"
            "cancelled:             false\nstored total:          0\ncurrent (generation):  0\nwith vectors:          0\n");
  EXPECT_EQ(capture.err(), "▸ chunk schema v1 · 0 document(s) to build\n▸ before: [:]\n"
                           "▸ docrep schema v1 · 0 document(s) to build\n");
}

TEST_F(ChunkVerbs, RebuildsWhatIsMissingAndCountsIt) {
  platform::PreferencesFile::installStandardForTesting(
      std::make_shared<platform::PreferencesFile>(root / "preferences.json"));
  // Imported without indexing, so both rebuilds find it.
  const auto id = resolveDocumentArgumentByLines(
      writeText("plan.txt", repeated(30, "alpha") + "\n" + repeated(400, "beta") + "\n").string(), services);
  ASSERT_TRUE(id);
  memory::writePending({"doc_a", "doc_b"});
  {
    OutputCapture capture;
    runReindexChunksVerb(services);
    const std::string err = capture.err();
    EXPECT_TRUE(err.starts_with("▸ chunk schema v1 · 1 document(s) to build\n▸ before: [:]\n  [1/1] " +
                                id->rawValue().substr(0, 16) + "…\n"))
        << err;
    const std::string out = capture.out();
    EXPECT_TRUE(out.starts_with("migrated documents: 1\nchunks written:     ")) << out;
    EXPECT_NE(out.find("\nchunks by space:    [\"classic-"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\npending retries:    2\n")) << out;
  }
  // Indexing a document builds its representation after its chunks.
  {
    OutputCapture capture;
    runReindexDocRepsVerb(services);
    EXPECT_EQ(capture.err(), "▸ docrep schema v1 · 0 document(s) to build\n");
    EXPECT_TRUE(capture.out().starts_with("representations built: 0\nskipped (no vectors):  0\n")) << capture.out();
    EXPECT_TRUE(capture.out().ends_with("stored total:          1\ncurrent (generation):  1\nwith vectors:          1\n"))
        << capture.out();
  }
  OutputCapture capture;
  runChunkStatsVerb(services);
  const std::string out = capture.out();
  EXPECT_NE(out.find("documents chunked: 1 · still on turns: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DOC REPS (V3 document-level candidates — finders, never evidence):\n  rows              1\n"),
            std::string::npos);
  EXPECT_NE(out.find("chunk tokens: min "), std::string::npos) << out;
}

}  // namespace
}  // namespace tessary::headless::testing
