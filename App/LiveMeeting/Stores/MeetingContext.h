// A meeting's preparation: the event it was started from, its attendees, the
// user's planned notes and relevant prior context. One JSON file per meeting
// document, "meeting_context"/<document id>.json under the support folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::live {

struct MeetingContext {
  struct PriorItem {
    std::string text;
    std::string source;

    bool operator==(const PriorItem&) const = default;
  };

  std::optional<std::string> eventKey;
  std::optional<Date> occurrenceStart;
  std::string title;
  std::optional<Date> scheduledAt;
  std::vector<std::string> attendees;
  std::vector<std::string> userNotes;
  std::vector<PriorItem> priorMemory;

  // The labelled background block prompts use; empty when there is nothing to tell.
  std::string preparationText() const;

  bool operator==(const MeetingContext&) const = default;
  json::Json toJson() const;
  static MeetingContext fromJson(const json::Decoder& decoder);
};

namespace MeetingContextStore {

// Failures are logged, not returned.
void save(const MeetingContext& context, const std::string& documentID);
// None when there is no file; an unreadable one is logged and gives none.
std::optional<MeetingContext> load(const std::string& documentID);
// Throws the file system's error.
void remove(const std::string& documentID);

}  // namespace MeetingContextStore

// Deletes the whole "meeting_context" folder, running transcripts included.
// Throws the file system's error.
void clearAllMeetingContexts();

}  // namespace tessary::live
