// Where a meeting's processing stands: the stage of a `MeetingJob`, the
// stages that can fail, and what the user may do about a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Core/Json/RawValue.h"

namespace tessary::capture {

// A stage of a meeting that can succeed or fail; the raw value is the case name.
enum class MeetingJobFailedStage {
  starting,
  capture,
  finalizingAudio,
  transcribing,
  diarizing,
  summarizing,
  extractingMemory,
  indexing
};

constexpr RawValueTable<MeetingJobFailedStage, 8> rawValueTable(MeetingJobFailedStage) {
  using S = MeetingJobFailedStage;
  return {"FailedStage",
          {{{S::starting, "starting"},
            {S::capture, "capture"},
            {S::finalizingAudio, "finalizingAudio"},
            {S::transcribing, "transcribing"},
            {S::diarizing, "diarizing"},
            {S::summarizing, "summarizing"},
            {S::extractingMemory, "extractingMemory"},
            {S::indexing, "indexing"}}},
          true};
}

// What the status line says of a job that failed in this stage, e.g. "Summary failed".
std::string_view failureLabel(MeetingJobFailedStage stage);

// The recovery the application offers for a failed job; the raw value is the case name.
enum class MeetingJobRecovery {
  retryTranscription,
  retrySummary,
  retrySpeakers,
  retryMemory,
  retryIndexing,
  reprocessRecording,
  none
};

constexpr RawValueTable<MeetingJobRecovery, 7> rawValueTable(MeetingJobRecovery) {
  using R = MeetingJobRecovery;
  return {"Recovery",
          {{{R::retryTranscription, "retryTranscription"},
            {R::retrySummary, "retrySummary"},
            {R::retrySpeakers, "retrySpeakers"},
            {R::retryMemory, "retryMemory"},
            {R::retryIndexing, "retryIndexing"},
            {R::reprocessRecording, "reprocessRecording"},
            {R::none, "none"}}},
          true};
}

class MeetingJobStage {
 public:
  struct Starting {
    bool operator==(const Starting&) const = default;
  };
  struct Recording {
    bool operator==(const Recording&) const = default;
  };
  struct FinalizingAudio {
    bool operator==(const FinalizingAudio&) const = default;
  };
  // The application enters the stage at 0 of 0.
  struct Transcribing {
    std::int64_t completed = 0;
    std::int64_t total = 0;
    bool operator==(const Transcribing&) const = default;
  };
  struct Diarizing {
    bool operator==(const Diarizing&) const = default;
  };
  struct Summarizing {
    bool operator==(const Summarizing&) const = default;
  };
  struct ExtractingMemory {
    bool operator==(const ExtractingMemory&) const = default;
  };
  struct Indexing {
    bool operator==(const Indexing&) const = default;
  };
  struct Cancelling {
    bool operator==(const Cancelling&) const = default;
  };
  struct Cancelled {
    bool retainedAudio = false;
    bool retainedTranscript = false;
    bool operator==(const Cancelled&) const = default;
  };
  struct Completed {
    bool operator==(const Completed&) const = default;
  };
  struct Failed {
    MeetingJobFailedStage stage = MeetingJobFailedStage::starting;
    std::string reason;
    MeetingJobRecovery recovery = MeetingJobRecovery::none;
    bool operator==(const Failed&) const = default;
  };
  // In declaration order.
  using Value = std::variant<Starting, Recording, FinalizingAudio, Transcribing, Diarizing, Summarizing,
                             ExtractingMemory, Indexing, Cancelling, Cancelled, Completed, Failed>;

  // From one of the cases above, e.g. `MeetingJobStage::Recording{}`.
  template <class Case>
  requires(!std::is_same_v<std::remove_cvref_t<Case>, MeetingJobStage> &&
           std::is_constructible_v<Value, Case&&>)
      MeetingJobStage(Case&& value)  // NOLINT(google-explicit-constructor): a case is a stage
      : value_(std::forward<Case>(value)) {}

  static MeetingJobStage starting() { return Starting{}; }
  static MeetingJobStage recording() { return Recording{}; }
  static MeetingJobStage finalizingAudio() { return FinalizingAudio{}; }
  static MeetingJobStage transcribing(std::int64_t completed, std::int64_t total) {
    return Transcribing{completed, total};
  }
  static MeetingJobStage diarizing() { return Diarizing{}; }
  static MeetingJobStage summarizing() { return Summarizing{}; }
  static MeetingJobStage extractingMemory() { return ExtractingMemory{}; }
  static MeetingJobStage indexing() { return Indexing{}; }
  static MeetingJobStage cancelling() { return Cancelling{}; }
  static MeetingJobStage cancelled(bool retainedAudio, bool retainedTranscript) {
    return Cancelled{retainedAudio, retainedTranscript};
  }
  static MeetingJobStage completed() { return Completed{}; }
  static MeetingJobStage failed(MeetingJobFailedStage stage, std::string reason,
                                MeetingJobRecovery recovery) {
    return Failed{stage, std::move(reason), recovery};
  }

  const Value& value() const noexcept { return value_; }
  template <class Case>
  bool is() const noexcept {
    return std::holds_alternative<Case>(value_);
  }
  template <class Case>
  const Case* as() const noexcept {
    return std::get_if<Case>(&value_);
  }

  // The case name, which is also the stage's key in the stored form.
  std::string_view caseName() const;
  // completed, cancelled and failed.
  bool isTerminal() const;
  // The one-line text the meetings screen shows, e.g. "Transcribing on-device… 66%".
  std::string statusLine() const;

  bool operator==(const MeetingJobStage&) const = default;

  // {"<case name>": {payload}}
  json::Json toJson() const;
  static MeetingJobStage fromJson(const json::Decoder& decoder);

 private:
  Value value_;
};

}  // namespace tessary::capture
