// Reading a recording's generated outputs (history, the library rows'
// summary, the transcript revision) and the two steps of removing one output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/Output.h"

namespace tessary::docops {

struct OutputHistory {
  enum class Case { loaded, unreadable };
  Case kind = Case::loaded;
  std::vector<Output> outputs;  // loaded, as stored
  std::string problem;          // unreadable

  static constexpr const char* kUnreadable =
      "This recording’s generated outputs couldn’t be read, so anything it has produced is not listed here.";

  // Newest first: by creation time, later-stored first among equal times; empty when unreadable.
  std::vector<Output> newestFirst() const;
  std::optional<std::string> problemText() const {
    return kind == Case::unreadable ? std::optional(problem) : std::nullopt;
  }
  bool operator==(const OutputHistory&) const = default;
};

OutputHistory fetchOutputHistory(const std::string& documentID);
std::optional<std::int64_t> currentTranscriptRevision(const std::string& documentID);
// The outputs for a library loader; a failure logs "[<label>] outputs for … could not be read: …".
std::vector<Output> fetchOutputs(const std::string& documentID, const std::string& label);

struct LatestSummary {
  std::string text;
  bool isClinical = false;
  bool operator==(const LatestSummary&) const = default;
};
LatestSummary latestSummary(const std::vector<Output>& outputs);

// An output's file inside the vault: relative paths against the vault's data
// root, absolute ones as they are. Throws TessaryError::unsupported with
// "refusing to remove a derived file outside the vault: <path>" when it leaves the vault.
std::filesystem::path outputFileLocation(const std::string& path);
// The file's text trimmed, "" when absent, outside the vault or unreadable.
std::string readOutputText(const std::optional<std::string>& path);

// Deletes the output's row; the database's error passes through.
void deleteOutputRow(const Output& output);
// Moves the output's file to the Trash; none when it is gone, else why it stayed.
std::optional<std::string> removeOutputFile(const Output& output);

}  // namespace tessary::docops
