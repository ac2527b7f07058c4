#include "App/DiagnosticCommands/Verbs/AutotitleVerb.h"

#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class AutotitleVerb : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    services.documentStore()->create(Document{DocumentID("doc_t"), DocumentKind::meeting, CaptureSource::live,
                                              "Recording 3", {}, std::nullopt, Date{}, Date{}, "", std::nullopt,
                                              std::nullopt, std::nullopt});
  }
};

TEST_F(AutotitleVerb, ReportsBeforeAndAfter) {
  std::vector<std::string> asked;
  OutputCapture capture;
  runAutotitleVerb("doc_t", services, [&](const std::string& id) {
    asked.push_back(id);
    return std::optional<std::string>("Budget For The Project");
  });
  EXPECT_EQ(asked, std::vector<std::string>{"doc_t"});
  EXPECT_EQ(capture.out(), "Before : Recording 3\nAfter  : Budget For The Project\n✓ PASS — retitled + persisted.\n");
  EXPECT_EQ(capture.err(), "▸ Generating a content title on-device …\n");
}

TEST_F(AutotitleVerb, NoTitleUnknownDocumentAndUsage) {
  const Retitling none = [](const std::string&) { return std::optional<std::string>(); };
  struct Case {
    Value document;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"doc_t", "Before : Recording 3\n… no title generated (too little text / model unavailable).\n",
       "▸ Generating a content title on-device …\n"},
      {"doc_missing", "", "No such document: doc_missing\n"},
      {std::string(), "", "usage: --autotitle <docID>\n"},
      {std::nullopt, "", "usage: --autotitle <docID>\n"},
  };
  for (const auto& c : cases) {
    OutputCapture capture;
    runAutotitleVerb(c.document, services, none);
    EXPECT_EQ(capture.out(), c.out);
    EXPECT_EQ(capture.err(), c.err);
  }
}

}  // namespace
}  // namespace tessary::headless::testing
