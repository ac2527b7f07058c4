#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Pipelines/Ports/DocumentStore.h"

namespace tessary {
namespace {

const DocumentID kDoc("doc_1");

// A store with only the four operations every store must implement.
class CoreOnlyStore final : public DocumentStore {
 public:
  using DocumentStore::recordOutput;

  void create(const Document&) override {
    calls.push_back("create");
    if (createFails) throw std::runtime_error("disk full");
  }
  void appendSegments(const std::vector<Segment>& segments) override {
    calls.push_back("appendSegments");
    appended = segments;
  }
  std::vector<Segment> segments(const DocumentID&) override { return stored; }
  void recordOutput(const Output& output) override { recorded.push_back(output); }

  bool createFails = false;
  std::vector<std::string> calls;
  std::vector<Segment> stored;
  std::vector<Segment> appended;
  std::vector<Output> recorded;
};

Document document() {
  return Document{kDoc, DocumentKind::importedFile, CaptureSource::importFile, "Talk", {}, {}, {}, {}, ""};
}

Output output() {
  return Output{OutputID("out_1"), kDoc, OutputKind::summary("meeting"), {}, {}, Engine::gemmaE4B, {}};
}

TEST(DocumentStoreDefaultsTest, ReadSourceGivesTheSegmentsWithoutSnapshot) {
  CoreOnlyStore store;
  store.stored = {Segment{SegmentID("seg_1"), kDoc, 0, SegmentSource::transcript, "A", 0.0, 1.0, "hello"}};
  const SourceRead read = store.readSource(kDoc);
  EXPECT_EQ(read.segments, store.stored);
  EXPECT_FALSE(read.snapshot.has_value());
}

TEST(DocumentStoreDefaultsTest, GuardedRecordWritesOnlyWithoutSnapshot) {
  CoreOnlyStore store;
  store.recordOutput(output(), std::nullopt);
  ASSERT_EQ(store.recorded.size(), 1u);

  try {
    store.recordOutput(output(), SourceSnapshot{kDoc, 3, 4});
    FAIL() << "a stale record must not be written silently";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::notImplemented);
    EXPECT_EQ(error.message(),
              "DocumentStore.recordOutput(ifCurrent:) \u2014 this store cannot refuse a stale commit");
  }
  EXPECT_EQ(store.recorded.size(), 1u);
}

TEST(DocumentStoreDefaultsTest, WriteTranscriptCreatesThenAppendsAndStopsWhenCreateFails) {
  CoreOnlyStore store;
  const std::vector<Segment> segments{Segment{.id = SegmentID("seg_1"), .documentID = kDoc, .text = "hi"}};
  store.writeTranscript(document(), "any body at all", segments);
  EXPECT_EQ(store.calls, (std::vector<std::string>{"create", "appendSegments"}));
  EXPECT_EQ(store.appended, segments);

  CoreOnlyStore failing;
  failing.createFails = true;
  EXPECT_THROW(failing.writeTranscript(document(), "", segments), std::runtime_error);
  EXPECT_EQ(failing.calls, (std::vector<std::string>{"create"}));
}

TEST(DocumentStoreDefaultsTest, DerivedFilesAreNotWrittenAndDeletionIsRefused) {
  CoreOnlyStore store;
  EXPECT_EQ(store.writeDerived(OutputKind::create("email"), kDoc, Language("en"), "body"), "");
  EXPECT_NO_THROW(store.removeDerived("/x.md"));
  try {
    store.deleteDocument(kDoc);
    FAIL();
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.message(), "DocumentStore.deleteDocument \u2014 rollback unavailable");
  }
}

}  // namespace
}  // namespace tessary
