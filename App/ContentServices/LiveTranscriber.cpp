#include "App/ContentServices/LiveTranscriber.h"

#include <exception>

#include "Core/Runtime/Task.h"

namespace tessary {

SegmentStream finalSegments(PartialSegmentStream partials, const DocumentID& documentID) {
  auto output = Channel<Segment>::make();
  Task<void> relay = spawnThread([output, partials, documentID] {
    std::int64_t index = 0;
    try {
      while (auto partial = partials->next()) {
        if (!partial->isFinal) continue;
        Segment segment{.id = SegmentID::make(),
                        .documentID = documentID,
                        .idx = index++,
                        .tsStart = partial->tsStart,
                        .tsEnd = partial->tsEnd,
                        .text = std::move(partial->text)};
        if (!output->send(std::move(segment))) {
          partials->cancel();
          return;
        }
      }
      output->finish();
    } catch (...) {
      output->finish(std::current_exception());
    }
  });
  output->onTermination([relay, partials](ChannelTermination how) {
    if (how == ChannelTermination::cancelled) {
      partials->cancel();
      relay.cancel();
    }
  });
  return output;
}

std::vector<Segment> LiveTranscriber::transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                                      const std::optional<Language>& lang) {
  std::optional<LanguageHint> hint;
  if (lang) hint = LanguageHint{lang};
  return engine_->transcribeBatch(buffer, documentID, hint);
}

SegmentStream LiveTranscriber::transcribeStream(ChunkStream chunks, const DocumentID& documentID) {
  return finalSegments(engine_->transcribeStream(std::move(chunks)), documentID);
}

SegmentStream LiveGemmaTranscriber::transcribeStream(ChunkStream, const DocumentID&) {
  return failedChannel<Segment>(std::make_exception_ptr(TessaryError::unsupported(kGemmaStreamingUnsupported)));
}

}  // namespace tessary
