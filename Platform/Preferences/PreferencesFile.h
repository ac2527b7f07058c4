// The user's preferences on Linux: one flat JSON object with dotted keys in
// $XDG_CONFIG_HOME/tessary/preferences.json.
//
// Reads tell a missing key from a value of the wrong type, so a caller can
// keep a stored value it does not understand instead of replacing it. A write
// takes an advisory lock beside the file, re-reads the file, changes only the
// keys it was given and replaces the file atomically: two processes writing
// different keys never lose each other's values. A file that exists but does
// not hold a JSON object is never overwritten.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Json/Json.h"

namespace tessary::platform {

enum class PreferenceState { absent, wrongType, present };

// One read: the value only when `state` is present.
template <class T>
struct Preference {
  PreferenceState state = PreferenceState::absent;
  T value{};

  bool present() const { return state == PreferenceState::present; }
  T valueOr(T fallback) const { return present() ? value : std::move(fallback); }
};

// A write that was refused (the file does not parse) or failed.
class PreferencesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PreferencesFile {
 public:
  // Reads `file` now; a missing file is an empty set of preferences.
  explicit PreferencesFile(std::filesystem::path file);

  // $XDG_CONFIG_HOME/tessary/preferences.json, with ~/.config when the
  // variable is unset, empty or relative.
  static std::filesystem::path standardLocation();

  // The process-wide file at the standard location, opened on first use. A
  // test process that has not installed its own file stops with a fatal error
  // instead of touching the user's preferences.
  static std::shared_ptr<PreferencesFile> standard();
  // Tests put a file of their own in place of the standard one (none: back to
  // the standard location).
  static void installStandardForTesting(std::shared_ptr<PreferencesFile> file);

  const std::filesystem::path& path() const { return file_; }

  // Reads the file again (another process may have written it).
  void reload();
  // The file exists but does not hold a JSON object; every read answers
  // absent and every write is refused until it is repaired.
  bool isUnreadable() const;

  bool contains(std::string_view key) const;
  std::optional<json::Json> value(std::string_view key) const;
  Preference<std::string> string(std::string_view key) const;
  Preference<bool> boolean(std::string_view key) const;
  Preference<double> number(std::string_view key) const;
  // All or nothing: one element that is not a string makes the list wrong-typed.
  Preference<std::vector<std::string>> stringList(std::string_view key) const;
  Preference<std::map<std::string, std::string>> stringMap(std::string_view key) const;

  // Key → new value; no value removes the key.
  using Changes = std::vector<std::pair<std::string, std::optional<json::Json>>>;
  // Throws PreferencesError when the file cannot be read back as an object or
  // cannot be written; the file is then left as it was.
  void write(const Changes& changes);
  void set(std::string key, json::Json value) { write({{std::move(key), std::move(value)}}); }
  void remove(std::string key) { write({{std::move(key), std::nullopt}}); }

 private:
  const json::Json* find(std::string_view key) const;  // under mutex_

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  json::Json values_ = json::Json::object();
  bool unreadable_ = false;
};

}  // namespace tessary::platform
