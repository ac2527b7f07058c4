#include "App/EvaluationCommands/Verbs/EmbeddingEvalVerb.h"

#include <regex>
#include <sstream>

#include "App/Memory/ProviderSelection.h"
#include "HeadlessRunFiles.h"
#include "Platform/Preferences/PreferencesFile.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

struct Refused {
  int status;
};

class EmbeddingEvalVerb : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    platform::PreferencesFile::installStandardForTesting(
        std::make_shared<platform::PreferencesFile>(root / "preferences.json"));
    eval.liveIndex = root / "live" / "index" / "tessary.sqlite";
    eval.dataRoot = root / "live";
    eval.home = root / "home" / "ann";
    std::filesystem::create_directories(eval.home);
    eval.useScratchVault = [](const std::filesystem::path& folder) { docops::AppStores::setUpScratchVault(folder); };
    eval.selectProvider = [](const std::string& name, std::optional<std::size_t> dimensions) {
      std::ostringstream err;
      const bool known = memory::embeddingProvider(name, dimensions, err);
      writeErr(err.str());
      return known;
    };
    eval.unloadModels = [] {};
    eval.exitProcess = [](int status) { throw Refused{status}; };
  }
  void makeLiveLibrary() {
    std::filesystem::create_directories(eval.liveIndex.parent_path());
    IndexDatabase live(eval.liveIndex);
    live.upsert(Document{.id = DocumentID("doc_budget"), .kind = DocumentKind::meeting, .source = CaptureSource::live,
                         .title = "Budget review", .lang = {}, .createdAt = Date{700'000'000},
                         .updatedAt = Date{700'000'000}, .contentHash = ""});
    live.insert({Segment{SegmentID("seg_1"), DocumentID("doc_budget"), 0, SegmentSource::transcript, "Ann",
                         std::nullopt, std::nullopt, "The Lisbon budget is forty thousand euros.", std::nullopt}});
  }
  EmbeddingEvalServices eval;
};

TEST_F(EmbeddingEvalVerb, ScratchFoldersThatMayNotBeEmptied) {
  const auto full = root / "full";
  std::filesystem::create_directories(full);
  std::ofstream(full / "thesis.txt") << "years of work";
  const auto ours = root / "ours";
  std::filesystem::create_directories(ours);
  std::ofstream(ours / kEmbeddingEvalMarker) << "";
  std::ofstream(ours / "index.sqlite") << "";
  std::filesystem::create_symlink(ours, root / "link");
  std::ofstream(root / "plain.txt") << "a file";
  struct Case {
    std::filesystem::path folder;
    bool refused;
  };
  const Case cases[] = {
      {"/", true},
      {eval.home, true},
      {root / "home", true},
      {root, true},  // holds the home and the data folder
      {eval.dataRoot, true},
      {root / "link", true},
      {full, true},
      {root / "plain.txt", true},
      {ours, false},
      {root / "new", false},
      {root / "empty-dir", false},
  };
  std::filesystem::create_directories(root / "empty-dir");
  for (const auto& c : cases) EXPECT_EQ(scratchRefusal(c.folder, eval).has_value(), c.refused) << c.folder;
}

TEST_F(EmbeddingEvalVerb, MeasuresEachProviderOnACopyAndLeavesTheLiveFileAlone) {
  makeLiveLibrary();
  const auto before = readFile(eval.liveIndex);
  const auto questions = writeText("questions.json", R"([
    {"id": "q1", "q": "Lisbon budget", "cat": null, "expect": "doc_budget"},
    {"id": "q2", "q": "weather", "alsoAccept": ["doc_other"]},
    {"id": "q3", "q": "anything"}
  ])");
  const auto scratch = root / "scratch-eval";
  OutputCapture capture;
  runEmbeddingEvalVerb({"tessary", "--embedding-eval", scratch.string(), "--questions", questions.string(),
                        "--providers", "apple,,contextual"},
                       services, eval);
  const std::string out = std::regex_replace(
      std::regex_replace(capture.out(), std::regex("(build time|median query|vectors|build) +[-+0-9.]+ (s|ms|MB)"),
                         "$1 <x> $2"),
      std::regex("footprint [0-9]+ MB"), "footprint <m> MB");
  EXPECT_TRUE(std::regex_search(out, std::regex("expected doc top-10  1/2\n  expected doc top-3   1/2\n"))) << out;
  EXPECT_TRUE(out.starts_with("\n=== EMBEDDING PROVIDER COMPARISON (plan §8.3 rows 2–3) ===\ncorpus: 1 documents, "
                              "identical for every provider; scratch index, live vault untouched\n\n"))
      << out;
  EXPECT_NE(out.find("delta (contextual vs contextual)\n  top-10   +0\n  top-3    +0\n"), std::string::npos) << out;
  EXPECT_TRUE(capture.err().starts_with("▸ live corpus: 1 document(s) with segments (read-only)\n")) << capture.err();
  EXPECT_EQ(readFile(eval.liveIndex), before);
  EXPECT_TRUE(std::filesystem::exists(scratch / kEmbeddingEvalMarker));

  // A second run may empty its own scratch library; an unknown provider ends with no report.
  OutputCapture second;
  runEmbeddingEvalVerb({"tessary", "--embedding-eval", scratch.string(), "--questions", questions.string(),
                        "--providers", "apple, gemma"},
                       services, eval);
  EXPECT_EQ(second.out(), "");
  EXPECT_NE(second.err().find("✗ unknown embedding provider ' gemma'"), std::string::npos) << second.err();
}

TEST_F(EmbeddingEvalVerb, RefusalsBeforeAnythingIsTouched) {
  const auto questions = writeText("questions.json", "[]");
  OutputCapture capture;
  runEmbeddingEvalVerb({"tessary", "--embedding-eval", (root / "s").string(), "--questions", questions.string()},
                       services, eval);
  EXPECT_EQ(capture.err(), "▸ live corpus: 0 document(s) with segments (read-only)\nnothing to evaluate\n");
  EXPECT_FALSE(std::filesystem::exists(eval.liveIndex));
  makeLiveLibrary();
  std::ofstream(eval.home / "notes.txt") << "mine";
  try {
    runEmbeddingEvalVerb({"tessary", "--embedding-eval", eval.home.string(), "--questions", questions.string()},
                         services, eval);
    ADD_FAILURE() << "the home folder was accepted";
  } catch (const Refused& refused) {
    EXPECT_EQ(refused.status, 2);
  }
  EXPECT_TRUE(std::filesystem::exists(eval.home / "notes.txt"));
  EXPECT_TRUE(capture.err().ends_with("✗ --embedding-eval refuses to empty " + eval.home.string() +
                                      ": it holds your home folder.\n"))
      << capture.err();
  OutputCapture more;
  runEmbeddingEvalVerb({"tessary", "--embedding-eval", "x", "--questions", writeText("bad.json", "{}").string()},
                       services, eval);
  runEmbeddingEvalVerb({"tessary", "--embedding-eval", "x"}, services, eval);
  runEmbeddingEvalVerb({"tessary", "--embedding-eval"}, services, eval);
  EXPECT_EQ(more.err(), "could not read questions from " + (root / "bad.json").string() +
                            "\n--questions <questions.json> is required (the frozen acceptance set)\n"
                            "usage: --embedding-eval <scratchDir> --questions <questions.json>\n");
}

}  // namespace
}  // namespace tessary::headless::testing
