#include "App/DiagnosticCommands/Verbs/ExportVerbs.h"

#include <sys/stat.h>
#include <unistd.h>

#include "HeadlessRunFiles.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class ExportVerbs : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    runtime = root / "runtime";
    std::filesystem::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }

  // A stored meeting with a known id and timed, labelled lines.
  DocumentID storeMeeting(const std::string& id) {
    const DocumentID document(id);
    services.documentStore()->writeTranscript(
        Document{document, DocumentKind::meeting, CaptureSource::live, "Budget sync", {}, 12.0, Date{}, Date{}, "",
                 std::nullopt, std::nullopt, std::nullopt},
        "body",
        {Segment{SegmentID::make(), document, 0, SegmentSource::transcript, "Ann", 0.0, 4.5, "We need money.", {}},
         Segment{SegmentID::make(), document, 1, SegmentSource::transcript, "Bo", 4.5, 6.0, "Agreed.", {}},
         Segment{SegmentID::make(), document, 2, SegmentSource::transcript, "Ann", 6.0, 7.25, "Friday then.", {}}});
    return document;
  }

  std::filesystem::path runtime;
};

TEST_F(ExportVerbs, FormatsAndTheirReports) {
  const auto id = storeMeeting("doc_budget").rawValue();
  struct Case {
    std::vector<std::string> options;
    std::string file;
    std::string out;
  };
  const std::string folder = (runtime / "tessary").string();
  const Case cases[] = {
      {{"--format", "TXT"}, folder + "/tessary-doc_budget.txt",
       "exported txt: " + folder + "/tessary-doc_budget.txt\n--- preview ---\nAnn: We need money.\n\nBo: Agreed.\n\n"
       "Ann: Friday then.\n--- end ---\n"},
      {{"--format", "markdown", "--out", (root / "notes.md").string()}, (root / "notes.md.md").string(),
       "exported markdown: " + (root / "notes.md.md").string() + "\n--- preview ---\n"},
      {{"--format", "srt"}, folder + "/tessary-doc_budget.srt", "exported srt: " + folder + "/tessary-doc_budget.srt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Arguments arguments{"tessary", "--export", id};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    OutputCapture capture;
    runExportVerb(arguments, services);
    EXPECT_EQ(capture.err(), "");
    EXPECT_TRUE(capture.out().starts_with(c.out)) << capture.out();
    struct stat status {};
    ASSERT_EQ(::stat(c.file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
  }
  struct stat folderStatus {};
  ASSERT_EQ(::lstat(folder.c_str(), &folderStatus), 0);
  EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);

  OutputCapture pdf;
  runExportVerb({"tessary", "--export", id, "--format", "pdf"}, services);
  EXPECT_TRUE(pdf.out().starts_with("exported pdf: " + folder + "/tessary-doc_budget.pdf\nPDF size: ")) << pdf.out();
  EXPECT_TRUE(readFile(folder + "/tessary-doc_budget.pdf").starts_with("%PDF"));
}

TEST_F(ExportVerbs, RefusalsComeInTheirOrder) {
  storeMeeting("doc_budget");
  const auto emptyFile = writeText("empty.txt", "  \n");
  struct Case {
    Arguments arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"tessary", "--export", (root / "missing.txt").string()},
       "usage: --export <docID|file> --format txt|srt|md|pdf [--out <path>]\n"},
      {{"tessary", "--export", emptyFile.string()}, "usage: --export <docID|file> --format txt|srt|md|pdf [--out <path>]\n"},
      {{"tessary", "--export", "doc_budget", "--format", "docx"}, "unknown format 'docx' (txt|srt|md|pdf)\n"},
  };
  for (const auto& c : cases) {
    OutputCapture capture;
    runExportVerb(c.arguments, services);
    EXPECT_EQ(capture.err(), c.err);
    EXPECT_EQ(capture.out(), "");
  }
  // A document without lines is reported before its format is looked at.
  services.documentStore()->create(Document{DocumentID("doc_bare"), DocumentKind::meeting, CaptureSource::live, "Bare",
                                            {}, std::nullopt, Date{}, Date{}, "", std::nullopt, std::nullopt,
                                            std::nullopt});
  OutputCapture bare;
  runExportVerb({"tessary", "--export", "doc_bare", "--format", "docx"}, services);
  EXPECT_EQ(bare.err(), "no segments for doc_bare\n");
}

TEST_F(ExportVerbs, NothingPlantedAtAGuessableNameIsWrittenThrough) {
  storeMeeting("doc_budget");
  const auto victim = writeText("victim.txt", "keep me");
  // The old default name in the shared temporary folder, and a link at the chosen --out.
  const auto oldName = std::filesystem::temp_directory_path() / "tessary-doc_budget.txt";
  std::filesystem::remove(oldName);
  std::filesystem::create_symlink(victim, oldName);
  std::filesystem::create_symlink(victim, root / "out.txt");

  OutputCapture capture;
  runExportVerb({"tessary", "--export", "doc_budget"}, services);
  runExportVerb({"tessary", "--export", "doc_budget", "--out", (root / "out").string()}, services);
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(readFile(victim), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(root / "out.txt"));
  EXPECT_TRUE(readFile(root / "out.txt").starts_with("Ann: We need money."));
  std::filesystem::remove(oldName);

  // A private folder that is really a link elsewhere is refused.
  std::filesystem::create_directories(root / "elsewhere");
  std::filesystem::create_directories(root / "runtime2");
  std::filesystem::create_directory_symlink(root / "elsewhere", root / "runtime2" / "tessary");
  ::setenv("XDG_RUNTIME_DIR", (root / "runtime2").c_str(), 1);
  OutputCapture refused;
  runExportVerb({"tessary", "--export", "doc_budget"}, services);
  EXPECT_TRUE(refused.err().starts_with("✗ export failed: ")) << refused.err();
  EXPECT_TRUE(std::filesystem::is_empty(root / "elsewhere"));
}

TEST_F(ExportVerbs, TalkTimeLargestFirstOrNoLabels) {
  storeMeeting("doc_budget");
  OutputCapture capture;
  runSpeakersVerb({"tessary", "--speakers", "doc_budget"}, services);
  EXPECT_EQ(capture.out(), "--- talk-time (doc_budget) ---\n  Ann: 5.8s\n  Bo: 1.5s\n--- end ---\n");

  const auto file = writeText("memo.txt", "Just me talking.");
  OutputCapture single;
  runSpeakersVerb({"tessary", "--speakers", file.string()}, services);
  EXPECT_TRUE(single.out().starts_with("No speaker labels yet for doc_"));
  EXPECT_TRUE(single.out().ends_with(" (treated as single-speaker; multi-speaker diarization is deferred because "
                                     "the speaker-separation toolkit is missing).\n"));
  OutputCapture usage;
  runSpeakersVerb({"tessary", "--speakers", (root / "nothing.txt").string()}, services);
  EXPECT_EQ(usage.err(), "usage: --speakers <docID|file>\n");
}

}  // namespace
}  // namespace tessary::headless::testing
