#include "App/LiveMeeting/Stores/MeetingContext.h"

#include <filesystem>

#include "App/Shell/Rules/SupportPaths.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Json/JsonText.h"
#include "Core/Log/Log.h"

namespace tessary::live {
namespace {

std::filesystem::path folder() {
  auto path = shell::appSupportDirectory() / "meeting_context";
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  return path;
}

std::filesystem::path fileOf(const std::string& documentID) {
  return folder() / (files::checkedPathComponent(documentID) + ".json");
}

std::string trimSpacesAndTabs(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string MeetingContext::preparationText() const {
  if (attendees.empty() && userNotes.empty() && priorMemory.empty()) return {};
  std::string text = "MEETING PREPARATION  (context only \u2014 NOT a record of what was said)\n";
  if (!attendees.empty()) {
    text += "Attendees: ";
    for (std::size_t i = 0; i < attendees.size(); ++i) text += (i ? ", " : "") + attendees[i];
    text += "\n";
  }
  std::vector<std::string> notes;
  for (const auto& note : userNotes) {
    if (auto trimmed = trimSpacesAndTabs(note); !trimmed.empty()) notes.push_back(std::move(trimmed));
  }
  if (!notes.empty()) {
    text += "Planned notes / questions:\n";
    for (const auto& note : notes) text += "  - " + note + "\n";
  }
  if (!priorMemory.empty()) {
    text += "Relevant prior context:\n";
    for (const auto& item : priorMemory) text += "  - " + item.text + "\n";
  }
  return text;
}

json::Json MeetingContext::toJson() const {
  json::Json object = json::Json::object();
  if (eventKey) object["eventKey"] = *eventKey;
  if (occurrenceStart) object["occurrenceStart"] = occurrenceStart->sinceReference;
  object["title"] = title;
  if (scheduledAt) object["scheduledAt"] = scheduledAt->sinceReference;
  object["attendees"] = attendees;
  object["userNotes"] = userNotes;
  json::Json prior = json::Json::array();
  for (const auto& item : priorMemory) prior.push_back({{"text", item.text}, {"source", item.source}});
  object["priorMemory"] = prior;
  return object;
}

MeetingContext MeetingContext::fromJson(const json::Decoder& decoder) {
  MeetingContext context;
  context.eventKey = decoder.getOptional<std::string>("eventKey");
  if (auto start = decoder.optional("occurrenceStart")) context.occurrenceStart = start->date();
  context.title = decoder.get<std::string>("title");
  if (auto scheduled = decoder.optional("scheduledAt")) context.scheduledAt = scheduled->date();
  context.attendees = decoder.get<std::vector<std::string>>("attendees");
  context.userNotes = decoder.get<std::vector<std::string>>("userNotes");
  for (const auto& element : decoder.at("priorMemory").elements()) {
    context.priorMemory.push_back({element.get<std::string>("text"), element.get<std::string>("source")});
  }
  return context;
}

namespace MeetingContextStore {

void save(const MeetingContext& context, const std::string& documentID) {
  try {
    files::writeFileAtomically(fileOf(documentID), json::serialize(context.toJson()));
  } catch (const std::exception& error) {
    log::line("[MeetingContextStore] prep for " + documentID + " not saved: " + error.what());
  }
}

std::optional<MeetingContext> load(const std::string& documentID) {
  try {
    const auto file = fileOf(documentID);
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return std::nullopt;
    const json::Value value = json::parse(files::readFile(file));
    return MeetingContext::fromJson(json::Decoder(value));
  } catch (const std::exception& error) {
    log::line("[MeetingContextStore] prep for " + documentID + " exists but could not be read: " + error.what());
    return std::nullopt;
  }
}

void remove(const std::string& documentID) {
  const auto file = fileOf(documentID);
  if (std::filesystem::exists(file)) std::filesystem::remove(file);
}

}  // namespace MeetingContextStore

void clearAllMeetingContexts() {
  const auto path = shell::appSupportDirectory() / "meeting_context";
  if (std::filesystem::exists(path)) std::filesystem::remove_all(path);
}

}  // namespace tessary::live
