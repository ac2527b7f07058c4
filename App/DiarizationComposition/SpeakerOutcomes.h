// What the speaker operations on a recording answer. They never throw to
// their callers: every result is one of these plain values, and every failure
// is a `SpeakerCorrectionFailure` whose sentence says what went wrong and that
// the transcript was left as it was.
#pragma once

#include <exception>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace tessary {

class SpeakerCorrectionFailure : public std::exception {
 public:
  enum class Case {
    busy,
    transcriptUnreadable,
    writeFailed,
    audioUnavailable,
    diarizerFailed,
    transcriptionFailed,
    superseded,
    vocabularyUnreadable,
    othersChannelUnavailable,
    enrolledVoicesUnreadable,
  };

  // `label`: the operation that already holds the recording, used as given.
  static SpeakerCorrectionFailure busy(std::string label) { return {Case::busy, std::move(label)}; }
  static SpeakerCorrectionFailure transcriptUnreadable(std::string detail) {
    return {Case::transcriptUnreadable, std::move(detail)};
  }
  static SpeakerCorrectionFailure writeFailed(std::string detail) {
    return {Case::writeFailed, std::move(detail)};
  }
  static SpeakerCorrectionFailure audioUnavailable(std::string detail) {
    return {Case::audioUnavailable, std::move(detail)};
  }
  static SpeakerCorrectionFailure diarizerFailed(std::string detail) {
    return {Case::diarizerFailed, std::move(detail)};
  }
  static SpeakerCorrectionFailure transcriptionFailed(std::string detail) {
    return {Case::transcriptionFailed, std::move(detail)};
  }
  static SpeakerCorrectionFailure superseded() { return {Case::superseded, {}}; }
  static SpeakerCorrectionFailure vocabularyUnreadable() { return {Case::vocabularyUnreadable, {}}; }
  static SpeakerCorrectionFailure othersChannelUnavailable() { return {Case::othersChannelUnavailable, {}}; }
  // The enrolled voices exist but could not be read, so no one could be matched.
  static SpeakerCorrectionFailure enrolledVoicesUnreadable() { return {Case::enrolledVoicesUnreadable, {}}; }

  // Detail texts the operations use.
  static constexpr const char* kNoLongerInVault = "this recording is no longer in the vault";
  static constexpr const char* kWouldDropTranscript =
      "the replacement would have dropped part of the transcript";
  static constexpr const char* kOthersChannelEmpty = "this meeting’s remote-audio channel holds no audio";
  static constexpr const char* kOthersChannelUndecodable =
      "this meeting’s remote-audio channel could not be decoded";
  static constexpr const char* kSavedAudioUndecodable = "the saved audio could not be decoded";

  Case kind() const noexcept { return case_; }
  // The busy label, or the diagnostic detail; empty for the cases without one.
  const std::string& payload() const noexcept { return payload_; }

  // The sentence for the user. The detail never appears in it.
  std::string message() const;
  // The sentence, then the detail in brackets when there is one: for logs.
  std::string diagnosticDescription() const;
  const char* what() const noexcept override { return what_.c_str(); }

  friend bool operator==(const SpeakerCorrectionFailure& a, const SpeakerCorrectionFailure& b) {
    return a.case_ == b.case_ && a.payload_ == b.payload_;
  }
  friend std::ostream& operator<<(std::ostream& out, const SpeakerCorrectionFailure& failure) {
    return out << failure.diagnosticDescription();
  }

 private:
  SpeakerCorrectionFailure(Case kind, std::string payload);

  Case case_;
  std::string payload_;
  std::string what_;
};

// The result of an edit of the speaker labels of existing lines.
class SpeakerMutation {
 public:
  struct Committed {
    int changed = 0;  // lines whose speaker changed
    bool operator==(const Committed&) const = default;
  };
  struct NoChange {
    std::string sentence;  // why nothing needed writing
    bool operator==(const NoChange&) const = default;
  };
  using Value = std::variant<Committed, NoChange, SpeakerCorrectionFailure>;

  static SpeakerMutation committed(int changed) { return SpeakerMutation(Committed{changed}); }
  static SpeakerMutation noChange(std::string sentence) {
    return SpeakerMutation(NoChange{std::move(sentence)});
  }
  static SpeakerMutation failed(SpeakerCorrectionFailure failure) {
    return SpeakerMutation(std::move(failure));
  }

  const Value& value() const noexcept { return value_; }
  const Committed* committedValue() const noexcept { return std::get_if<Committed>(&value_); }
  const NoChange* noChangeValue() const noexcept { return std::get_if<NoChange>(&value_); }
  const SpeakerCorrectionFailure* failure() const noexcept {
    return std::get_if<SpeakerCorrectionFailure>(&value_);
  }

  std::string description() const;
  bool operator==(const SpeakerMutation&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const SpeakerMutation& m) {
    return out << m.description();
  }

 private:
  explicit SpeakerMutation(Value value) : value_(std::move(value)) {}
  Value value_;
};

// What happened to the enrolled voices when an operation offered to learn one.
class VoiceEnrolment {
 public:
  enum class Kind { skipped, failed, learned };

  static VoiceEnrolment skipped(std::string sentence) { return {Kind::skipped, std::move(sentence)}; }
  static VoiceEnrolment failed(std::string sentence) { return {Kind::failed, std::move(sentence)}; }
  static VoiceEnrolment learned() { return {Kind::learned, {}}; }

  Kind kind() const noexcept { return kind_; }
  // Why it was skipped or failed; empty when learned.
  const std::string& sentence() const noexcept { return sentence_; }

  std::string description() const;
  bool operator==(const VoiceEnrolment&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const VoiceEnrolment& v) {
    return out << v.description();
  }

 private:
  VoiceEnrolment(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}
  Kind kind_;
  std::string sentence_;
};

struct SpeakerRenameResult {
  SpeakerMutation transcript;
  bool merged = false;  // the new name already belonged to a speaker of the recording
  VoiceEnrolment voice;

  bool operator==(const SpeakerRenameResult&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const SpeakerRenameResult& r) {
    return out << "{" << r.transcript << ", merged " << r.merged << ", " << r.voice << "}";
  }
};

struct VoiceIdentification {
  SpeakerMutation transcript;
  // Generic label ("Speaker 2") -> the enrolled name that replaced it.
  std::map<std::string, std::string> named;

  bool operator==(const VoiceIdentification&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const VoiceIdentification& v) {
    out << "{" << v.transcript << ", named";
    for (const auto& [label, name] : v.named) out << " " << label << "->" << name;
    return out << "}";
  }
};

// The result of splitting or identifying the speakers of a recording.
class DiarizationOutcome {
 public:
  struct Committed {
    int speakers = 0;              // distinct speakers the split produced
    std::optional<int> requested;  // the count the caller asked for
    int keptLines = 0;             // lines that are not speech (the user's notes) kept beside the new ones
    bool operator==(const Committed&) const = default;
  };
  struct NoChange {
    std::string sentence;
    bool operator==(const NoChange&) const = default;
  };
  using Value = std::variant<Committed, NoChange, SpeakerCorrectionFailure>;

  static DiarizationOutcome committed(int speakers, std::optional<int> requested, int keptLines = 0) {
    return DiarizationOutcome(Committed{speakers, requested, keptLines});
  }
  static DiarizationOutcome noChange(std::string sentence) {
    return DiarizationOutcome(NoChange{std::move(sentence)});
  }
  static DiarizationOutcome failed(SpeakerCorrectionFailure failure) {
    return DiarizationOutcome(std::move(failure));
  }

  const Value& value() const noexcept { return value_; }
  const Committed* committedValue() const noexcept { return std::get_if<Committed>(&value_); }
  const NoChange* noChangeValue() const noexcept { return std::get_if<NoChange>(&value_); }
  const SpeakerCorrectionFailure* failure() const noexcept {
    return std::get_if<SpeakerCorrectionFailure>(&value_);
  }

  // For a committed split that kept lines of the user's notes, the sentence
  // that says so; none otherwise.
  std::optional<std::string> keptLinesSentence() const;

  std::string description() const;
  bool operator==(const DiarizationOutcome&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const DiarizationOutcome& o) {
    return out << o.description();
  }

 private:
  explicit DiarizationOutcome(Value value) : value_(std::move(value)) {}
  Value value_;
};

// The ready-made answers of an operation that could not start because another
// long operation holds the recording.
namespace busy_outcome {

inline constexpr const char* kRenameNotLearned = "The transcript was not changed, so no voice was learned.";

DiarizationOutcome diarization(const SpeakerCorrectionFailure& failure);
SpeakerMutation mutation(const SpeakerCorrectionFailure& failure);
VoiceIdentification identification(const SpeakerCorrectionFailure& failure);
SpeakerRenameResult rename(const SpeakerCorrectionFailure& failure);

}  // namespace busy_outcome

}  // namespace tessary
