#include "App/DiagnosticCommands/Verbs/SelfCheck.h"

#include <signal.h>

#include <fstream>

#include "App/DocumentOperations/LiveDocumentStore.h"
#include "App/Memory/PendingIndex.h"
#include "Storage/MarkdownStore/MarkdownStore.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class SelfCheck : public VerbFixture {
 protected:
  std::filesystem::path probeNote() const {
    return MarkdownStore::storageRoot() / "notes" / "dictations" / "selfcheck-probe.md";
  }
  void expectNoProbeLeft() {
    EXPECT_FALSE(services.index()->document(DocumentID(kSelfcheckProbeID)));
    EXPECT_TRUE(services.index()->segments(DocumentID(kSelfcheckProbeID)).empty());
    EXPECT_FALSE(std::filesystem::exists(probeNote()));
    const auto pending = memory::readPendingIndex();
    EXPECT_TRUE(!pending || !pending->contains(kSelfcheckProbeID));
  }
  // What a run that died before its clean-up leaves behind.
  void leaveAProbeBehind() {
    services.documentStore()->create(Document{DocumentID(kSelfcheckProbeID), DocumentKind::dictation,
                                              CaptureSource::live, "[selfcheck]", {}, std::nullopt, Date{}, Date{},
                                              "selfcheck", std::nullopt, std::nullopt, std::nullopt});
    services.index()->insert({Segment{SegmentID::make(), DocumentID(kSelfcheckProbeID), 0, SegmentSource::transcript,
                                      {}, {}, {}, "Tessary self check segment one.", std::nullopt},
                              Segment{SegmentID::make(), DocumentID(kSelfcheckProbeID), 1, SegmentSource::transcript,
                                      {}, {}, {}, "Second segment persisted to SQLite.", std::nullopt}});
    memory::writePending({"doc_other", kSelfcheckProbeID});
  }
};

TEST_F(SelfCheck, AHealthyRunPassesAndLeavesNothing) {
  engine->pieces = {"Hello", "! A ", "robin."};
  services.languageModelOnDisk = [] { return true; };
  OutputCapture capture;
  runSelfcheck(services);
  const std::string out = capture.out();
  EXPECT_TRUE(out.starts_with("Tessary --selfcheck\n===================\n"
                              "[1/3] Storage round-trip (on-disk SQLite + Markdown)… "
                              "OK (2 segments round-tripped from tessary.sqlite)\n"
                              "[2/3] Gemma 4 E4B generation (first load ~30–60s)… OK ("))
      << out;
  EXPECT_NE(out.find(" tok/s)\n      → Hello! A robin.\n[3/3] Network on text path… egress: none (Gemma loaded from "
                     "local disk; storage is local SQLite/Markdown; no network client in this path)\n\n"
                     "✓ PASS — foundation (Gemma + on-disk storage) is real and working.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(capture.err(), "");
  expectNoProbeLeft();
}

TEST_F(SelfCheck, AProbeLeftByACrashedRunIsClearedFirst) {
  leaveAProbeBehind();
  OutputCapture capture;
  runSelfcheck(services);
  EXPECT_NE(capture.out().find("OK (2 segments round-tripped from tessary.sqlite)\n"), std::string::npos)
      << capture.out();
  expectNoProbeLeft();
  EXPECT_EQ(memory::readPendingIndex(), (std::set<std::string>{"doc_other"}));
}

TEST_F(SelfCheck, EveryFailingStepIsReportedAndTheProbeIsGoneAfter) {
  struct Case {
    const char* step;
    const char* line;
  };
  const Case cases[] = {
      {"insertSegments", "FAIL (injected insertSegments)\n"},
      {"segmentsRead", "FAIL (injected segmentsRead)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    IndexDatabase::setFaultInjector([step = std::string(c.step)](std::string_view name, const std::filesystem::path&) {
      if (name == step) throw std::runtime_error("injected " + step);
    });
    OutputCapture capture;
    runSelfcheck(services);
    IndexDatabase::clearFaultInjector();
    EXPECT_NE(capture.out().find(c.line), std::string::npos) << capture.out();
    EXPECT_TRUE(capture.out().ends_with("\n✗ FAIL — see failures above.\n"));
    expectNoProbeLeft();
  }

  engine->failure = "No model download is available in this build";
  OutputCapture failed;
  runSelfcheck(services);
  EXPECT_NE(failed.out().find("… FAIL (Unsupported: No model download is available in this build)\n[3/3] Network on "
                              "text path… egress: n/a (Gemma weights not yet on disk — first use would download "
                              "them)\n\n✗ FAIL — see failures above.\n"),
            std::string::npos)
      << failed.out();

  engine->failure.reset();
  engine->pieces = {" \n "};
  OutputCapture empty;
  runSelfcheck(services);
  EXPECT_NE(empty.out().find("FAIL (empty output)\n"), std::string::npos);
  expectNoProbeLeft();
}

// A language engine whose answer never ends until the reader is cancelled.
class EndlessEngine final : public inference::LanguageEngine {
 public:
  TextPieces generate(const inference::Prompt&, const inference::GenOptions&) override {
    auto stream = Channel<std::string>::make();
    stream->send("thinking");
    kept_ = stream;
    ::raise(SIGTERM);  // the user gives up while the model works
    return stream;
  }
  void generateStructured(const inference::Prompt&, const inference::JSONSchema&,
                          const inference::StructuredTarget&) override {}

 private:
  TextPieces kept_;
};

TEST_F(SelfCheck, AnInterruptCancelsTheRunAndStillClearsTheProbe) {
  auto bindings = services.content->bindings();
  bindings.sharedGemmaEngine = [] { return std::shared_ptr<inference::LanguageEngine>(std::make_shared<EndlessEngine>()); };
  services.content = std::make_shared<const ContentServices>(bindings);
  OutputCapture capture;
  runSelfcheck(services);  // the process survives the SIGTERM
  EXPECT_NE(capture.out().find("… FAIL (Cancelled)\n"), std::string::npos) << capture.out();
  expectNoProbeLeft();
}

}  // namespace
}  // namespace tessary::headless::testing
