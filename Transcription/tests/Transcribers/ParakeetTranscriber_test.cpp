#include "Transcription/Transcribers/ParakeetTranscriber.h"

#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "StreamTestSupport.h"

namespace tessary {
namespace {

using namespace testing;

TEST(ParakeetTranscriberTest, BatchFailsWithItsSentenceEvenForAnEmptyBuffer) {
  try {
    ParakeetTranscriber().transcribeBatch(PCMBuffer{}, DocumentID("doc_1"), std::nullopt);
    FAIL();
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
    EXPECT_EQ(
        error.message(),
        "Parakeet (English-optimized) transcription is not bundled in this build \u2014 deferred. Use the "
        "on-device Speech path.");
  }
}

TEST(ParakeetTranscriberTest, StreamFailsAtOnceWithoutReadingItsInput) {
  auto input = Channel<PCMChunk>::make();
  input->send(chunkOf(10));
  const auto result = collect(ParakeetTranscriber().transcribeStream(input));
  EXPECT_TRUE(result.items.empty());
  EXPECT_EQ(result.errorText(),
            "Unsupported: Parakeet streaming is not bundled in this build \u2014 use on-device Speech.");
  EXPECT_FALSE(input->isTerminated());
  EXPECT_TRUE(input->next());  // the chunk is still there
}

}  // namespace
}  // namespace tessary
