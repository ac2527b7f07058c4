#include "App/LiveMeeting/Stores/LiveTranscriptStore.h"

#include <filesystem>
#include <optional>

#include "App/Shell/Rules/SupportPaths.h"
#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Json/JsonText.h"
#include "Core/Log/Log.h"

namespace tessary::live::LiveTranscriptStore {
namespace {

// The file of a document, its folder made sure of first; none for an id that
// cannot name a file.
std::optional<std::filesystem::path> fileOf(const std::string& documentID) {
  std::filesystem::path folder;
  try {
    folder = shell::appSupportDirectory() / "meeting_context" / "live";
  } catch (...) {
    return std::nullopt;
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  try {
    return folder / (files::checkedPathComponent(documentID) + ".json");
  } catch (...) {
    return std::nullopt;
  }
}

bool isEarlierLayout(const json::Value& value) {
  if (!value.is_object()) return false;
  auto channels = value.find("channels");
  if (channels == value.end() || !channels->is_object()) return false;
  for (const auto& [name, channel] : channels->items()) {
    if (!channel.is_object()) continue;
    auto committed = channel.find("committed");
    auto provisional = channel.find("provisional");
    if ((committed != channel.end() && committed->is_string()) ||
        (provisional != channel.end() && provisional->is_object())) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool save(const LiveTranscript& transcript, const std::string& documentID) {
  const auto file = fileOf(documentID);
  std::string bytes;
  try {
    bytes = json::serialize(transcript.toJson());
  } catch (...) {
    log::line("[LiveTranscriptStore] " + documentID + " running transcript could not be encoded");
    return false;
  }
  try {
    if (!file) throw TessaryError::invalidInput("\"" + documentID + "\" cannot name a file");
    files::writeFileAtomically(*file, bytes);
  } catch (const std::exception& error) {
    log::line("[LiveTranscriptStore] " + documentID + " running transcript not saved: " + error.what());
    return false;
  }
  return true;
}

Loaded load(const std::string& documentID) {
  const auto file = fileOf(documentID);
  if (!file) return Corrupt{};
  std::error_code error;
  if (!std::filesystem::exists(*file, error)) return None{};
  std::string bytes;
  try {
    bytes = files::readFile(*file);
  } catch (...) {
    return Corrupt{};
  }
  json::Value value;
  try {
    value = json::parse(bytes);
  } catch (...) {
    return Corrupt{};
  }
  try {
    return LiveTranscript::fromJson(json::Decoder(value));
  } catch (...) {
  }
  if (isEarlierLayout(value)) return Outdated{};
  return Corrupt{};
}

bool remove(const std::string& documentID) {
  const auto file = fileOf(documentID);
  if (!file) return true;
  std::error_code error;
  if (!std::filesystem::exists(*file, error)) return true;
  if (!std::filesystem::remove(*file, error) && error) {
    log::line("[LiveTranscript] " + documentID + " not removed: " + error.message());
    return false;
  }
  return true;
}

}  // namespace tessary::live::LiveTranscriptStore
