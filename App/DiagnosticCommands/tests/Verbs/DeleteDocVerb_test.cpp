#include "App/DiagnosticCommands/Verbs/DeleteDocVerb.h"

#include <gtest/gtest.h>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

TEST(DeleteDocVerb, ReportsWhatWasRemovedAndWhatWasLeft) {
  using docops::DeletedArtifact;
  struct Case {
    docops::DocumentDeleteResult result;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"doc_1", true, {}, std::nullopt},
       "Deleted doc_1: index rows, extracted commitments, files and sidecars all removed.\n", ""},
      {{"doc_1", true, {DeletedArtifact::recording, DeletedArtifact::memory, DeletedArtifact::recording}, std::nullopt},
       "Deleted doc_1 from the index, but these were LEFT BEHIND: the notes and action items taken from it, "
       "the recording.\n",
       ""},
      {{"doc_1", false, {}, "the recording is busy"}, "", "delete FAILED — nothing was removed: the recording is busy\n"},
      {{"doc_1", false, {}, std::nullopt}, "", "delete FAILED — nothing was removed: unknown reason\n"},
  };
  for (const auto& c : cases) {
    OutputCapture capture;
    runDeleteDocVerb(std::string("doc_1"), [&](const std::string& id) {
      EXPECT_EQ(id, "doc_1");
      return c.result;
    });
    EXPECT_EQ(capture.out(), c.out);
    EXPECT_EQ(capture.err(), c.err);
  }
}

TEST(DeleteDocVerb, IdsThatAreNotPlainNamesNeverReachTheDeletion) {
  for (const Value& id : {Value(), Value(""), Value("../x"), Value("a/b"), Value(".."), Value(std::string("a\0b", 3))}) {
    bool called = false;
    OutputCapture capture;
    runDeleteDocVerb(id, [&](const std::string&) {
      called = true;
      return docops::DocumentDeleteResult{};
    });
    EXPECT_FALSE(called) << (id ? *id : "<none>");
    EXPECT_EQ(capture.err(), "Usage: --delete-doc <docID>\n");
  }
}

}  // namespace
}  // namespace tessary::headless
