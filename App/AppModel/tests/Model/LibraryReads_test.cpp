#include <gtest/gtest.h>

#include "App/AppModel/Model/LibraryReads.h"

namespace tessary::app {
namespace {

using K = LibraryReadState::Kind;

TEST(LibraryReads, OnlyTheNewestReadFinishes) {
  LibraryReads reads;
  bool changed = false;
  const auto first = reads.begin(Library::meetings, &changed);
  EXPECT_TRUE(changed);
  const auto second = reads.begin(Library::meetings, &changed);
  EXPECT_FALSE(changed) << "already loading: nothing to publish";
  EXPECT_FALSE(reads.finish(Library::meetings, first, std::nullopt));
  EXPECT_EQ(reads.state(Library::meetings).kind, K::loading);
  EXPECT_EQ(reads.generation(), 0);
  EXPECT_TRUE(reads.finish(Library::meetings, second, "disk I/O error"));
  EXPECT_EQ(reads.state(Library::meetings), (LibraryReadState{K::failed, "disk I/O error"}));
  EXPECT_EQ(reads.generation(), 1);
  EXPECT_FALSE(reads.finish(Library::dictations, 1, std::nullopt)) << "no read begun";
  EXPECT_EQ(LibraryReadError("a", "b").what(), std::string("document a decoded as b"));
}

TEST(LibraryReads, LocatingARecordingLooksOnlyInLoadedLists) {
  LibraryReads reads;
  auto holdsIn = [](Library which) { return [which](Library l) { return l == which; }; };
  EXPECT_EQ(locateRecording(reads, holdsIn(Library::meetings)).kind, RecordingLocation::Kind::pending);

  for (Library l : {Library::transcripts, Library::dictations, Library::meetings})
    reads.finish(l, reads.begin(l), std::nullopt);
  auto found = locateRecording(reads, holdsIn(Library::dictations));
  EXPECT_EQ(found.kind, RecordingLocation::Kind::listed);
  EXPECT_EQ(found.library, Library::dictations);
  EXPECT_EQ(locateRecording(reads, [](Library) { return false; }).kind, RecordingLocation::Kind::absent);

  reads.finish(Library::transcripts, reads.begin(Library::transcripts), "locked");
  found = locateRecording(reads, holdsIn(Library::transcripts));
  EXPECT_EQ(found.kind, RecordingLocation::Kind::unreadable) << "a row of a failed list never counts";
  EXPECT_EQ(found.sentence, "locked");

  reads.begin(Library::transcripts);  // loading again
  EXPECT_EQ(locateRecording(reads, [](Library) { return false; }).kind, RecordingLocation::Kind::pending);
}

}  // namespace
}  // namespace tessary::app
