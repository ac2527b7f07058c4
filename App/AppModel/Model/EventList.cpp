#include "App/AppModel/Model/EventList.h"

#include "App/AppModel/Model/EventTexts.h"

namespace tessary::app {

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

}  // namespace

EventList buildEventList(const std::vector<Vault::Event>& appCreated, const std::vector<Vault::Event>& provider,
                         const std::map<std::string, std::string>& titleOverrides,
                         const std::map<std::string, std::string>& eventNotes, Date startOfToday,
                         std::map<std::string, std::string>& originalProviderTitle) {
  EventList list;
  // An app-created event without a start counts as starting in the distant future.
  for (const auto& event : appCreated)
    if (!event.start || !(*event.start < startOfToday)) list.events.push_back(event);
  for (Vault::Event event : provider) {
    const std::string key = eventStorageKey(event);
    list.keySeeds[event.id] = key;
    originalProviderTitle[key] = event.title;
    if (const auto title = titleOverrides.find(key); title != titleOverrides.end()) {
      event.localAlias = title->second;
      event.title = title->second;
    }
    if (const auto note = eventNotes.find(key); note != eventNotes.end() && !note->second.empty())
      event.yourNotes = linesOf(note->second);
    list.events.push_back(std::move(event));
  }
  return list;
}

}  // namespace tessary::app
