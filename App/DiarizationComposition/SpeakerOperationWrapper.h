// Running a speaker operation inside the recording's one-operation claim, and
// answering a refused claim with the operation's ready-made busy outcome.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/DiarizationComposition/SpeakerOutcomes.h"
#include "App/DiarizationComposition/SpeakerPorts.h"

namespace tessary::speakers {

// The label a refusal carries when the running operation has none.
inline constexpr const char* kIdentifyingSpeakers = "Identifying speakers";

// Runs `body` under the claim; a refused claim answers `busyOutcome` of the
// running operation's label (`fallbackLabel` when it named none).
template <class Result>
Result withSpeakersOperation(SpeakerOperationGuard& guard, const DocumentID& documentID,
                             std::string_view status, Result (*busyOutcome)(const SpeakerCorrectionFailure&),
                             const std::function<Result()>& body, std::string_view fallbackLabel = {}) {
  std::optional<Result> result;
  const std::optional<std::string> refusal =
      guard.runExclusive(documentID, status, [&] { result.emplace(body()); });
  if (refusal || !result) {
    const std::string label = !refusal || refusal->empty() ? std::string(fallbackLabel) : *refusal;
    return busyOutcome(SpeakerCorrectionFailure::busy(label));
  }
  return std::move(*result);
}

inline DiarizationOutcome withSpeakersOperationForDiarization(
    SpeakerOperationGuard& guard, const DocumentID& documentID, std::string_view status,
    const std::function<DiarizationOutcome()>& body) {
  return withSpeakersOperation<DiarizationOutcome>(guard, documentID, status, &busy_outcome::diarization,
                                                   body, kIdentifyingSpeakers);
}

}  // namespace tessary::speakers
