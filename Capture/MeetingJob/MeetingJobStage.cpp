#include "Capture/MeetingJob/MeetingJobStage.h"

#include <array>
#include <cstdint>
#include <limits>

#include "Core/Domain/Overloaded.h"
#include "Core/Json/Encoder.h"

namespace tessary::capture {

namespace {

// Indexed like `MeetingJobStage::Value`.
constexpr std::array<std::string_view, 12> kCaseNames = {
    "starting",         "recording", "finalizingAudio", "transcribing", "diarizing", "summarizing",
    "extractingMemory", "indexing",  "cancelling",      "cancelled",    "completed", "failed"};
static_assert(kCaseNames.size() == std::variant_size_v<MeetingJobStage::Value>);

// Toward zero; a damaged job file's counts can give a percentage beyond the
// 64-bit range, which is held at its ends rather than converted.
std::int64_t truncatedInRange(double value) {
  if (value >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (value <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::string_view failureLabel(MeetingJobFailedStage stage) {
  switch (stage) {
    case MeetingJobFailedStage::starting:
      return "Couldn\u2019t start";
    case MeetingJobFailedStage::capture:
      return "Recording problem";
    case MeetingJobFailedStage::finalizingAudio:
      return "Couldn\u2019t save the recording";
    case MeetingJobFailedStage::transcribing:
      return "Transcript incomplete";
    case MeetingJobFailedStage::diarizing:
      return "Speaker analysis failed";
    case MeetingJobFailedStage::summarizing:
      return "Summary failed";
    case MeetingJobFailedStage::extractingMemory:
      return "Memory extraction failed";
    case MeetingJobFailedStage::indexing:
      return "Search index incomplete";
  }
  return {};
}

std::string_view MeetingJobStage::caseName() const {
  return kCaseNames[value_.index()];
}

bool MeetingJobStage::isTerminal() const {
  return is<Completed>() || is<Cancelled>() || is<Failed>();
}

std::string MeetingJobStage::statusLine() const {
  return std::visit(
      Overloaded{
          [](const Starting&) -> std::string { return "Starting\u2026"; },
          [](const Recording&) -> std::string { return "Recording"; },
          [](const FinalizingAudio&) -> std::string { return "Saving the recording\u2026"; },
          [](const Transcribing& t) -> std::string {
            if (t.total < 1) return "Transcribing on-device\u2026";
            // Truncated, not rounded, and not capped: 2 of 3 is 66%, 5 of 4 is 125%.
            const double percent = static_cast<double>(t.completed) / static_cast<double>(t.total) * 100;
            return "Transcribing on-device\u2026 " + std::to_string(truncatedInRange(percent)) + "%";
          },
          [](const Diarizing&) -> std::string { return "Identifying speakers\u2026"; },
          [](const Summarizing&) -> std::string { return "Summarizing on-device\u2026"; },
          [](const ExtractingMemory&) -> std::string { return "Adding to memory\u2026"; },
          [](const Indexing&) -> std::string { return "Indexing\u2026"; },
          [](const Cancelling&) -> std::string { return "Stopping\u2026"; },
          [](const Cancelled& c) -> std::string {
            if (!c.retainedAudio) return "Stopped";
            return c.retainedTranscript ? "Stopped \u2014 recording and transcript kept"
                                        : "Stopped \u2014 recording kept";
          },
          [](const Completed&) -> std::string { return "Done"; },
          [](const Failed& f) -> std::string {
            return std::string(failureLabel(f.stage)) + " \u2014 " + f.reason;
          },
      },
      value_);
}

json::Json MeetingJobStage::toJson() const {
  json::Json payload = std::visit(
      Overloaded{
          [](const Transcribing& t) {
            return json::ObjectEncoder().put("completed", t.completed).put("total", t.total).finish();
          },
          [](const Cancelled& c) {
            return json::ObjectEncoder()
                .put("retainedAudio", c.retainedAudio)
                .put("retainedTranscript", c.retainedTranscript)
                .finish();
          },
          [](const Failed& f) {
            return json::ObjectEncoder()
                .put("stage", f.stage)
                .put("reason", f.reason)
                .put("recovery", f.recovery)
                .finish();
          },
          [](const auto&) { return json::Json::object(); },
      },
      value_);
  return json::singleCase(caseName(), std::move(payload));
}

MeetingJobStage MeetingJobStage::fromJson(const json::Decoder& d) {
  const auto [index, payload] = d.singleCase({kCaseNames[0], kCaseNames[1], kCaseNames[2], kCaseNames[3],
                                              kCaseNames[4], kCaseNames[5], kCaseNames[6], kCaseNames[7],
                                              kCaseNames[8], kCaseNames[9], kCaseNames[10], kCaseNames[11]});
  switch (index) {
    case 0:
      return starting();
    case 1:
      return recording();
    case 2:
      return finalizingAudio();
    case 3:
      return transcribing(payload.get<std::int64_t>("completed"), payload.get<std::int64_t>("total"));
    case 4:
      return diarizing();
    case 5:
      return summarizing();
    case 6:
      return extractingMemory();
    case 7:
      return indexing();
    case 8:
      return cancelling();
    case 9:
      return cancelled(payload.get<bool>("retainedAudio"), payload.get<bool>("retainedTranscript"));
    case 10:
      return completed();
    default:
      return failed(payload.get<MeetingJobFailedStage>("stage"), payload.get<std::string>("reason"),
                    payload.get<MeetingJobRecovery>("recovery"));
  }
}

}  // namespace tessary::capture
