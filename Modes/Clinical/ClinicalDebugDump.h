// A developer aid for tuning the clinical prompts: wraps a text engine and
// appends every prompt and answer to a log file, passing both through
// unchanged. It is only ever switched on for a throwaway library, never for
// the real one, and its file is readable by the owner alone since it holds
// health data in clear.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"
#include "Modes/Clinical/TextGenerating.h"

namespace tessary {

class ClinicalDebugDump final : public TextGenerating {
 public:
  static constexpr std::string_view kSwitchVariable = "TESSARY_CLINICAL_DEBUG";
  static constexpr std::string_view kFolderName = "clinical-debug";

  ClinicalDebugDump(std::shared_ptr<const TextGenerating> base, std::filesystem::path file);

  const std::shared_ptr<const TextGenerating>& base() const { return base_; }
  const std::filesystem::path& file() const { return file_; }

  // The log file when TESSARY_CLINICAL_DEBUG is exactly "1" and a throwaway
  // library (`supportDirectoryOverride`) is in use, else nothing. Creates the
  // folder "clinical-debug" in the override (owner-only); names the file
  // "run-<ms since 1970>-<pid>.md" by the current task's clock. The file is
  // created on the first append.
  static std::optional<std::filesystem::path> fileFromEnvironment(
      const std::optional<std::filesystem::path>& supportDirectoryOverride);

  // The same rule with the switch's value, the time and the process given.
  static std::optional<std::filesystem::path> fileFor(
      std::optional<std::string_view> switchValue,
      const std::optional<std::filesystem::path>& supportDirectoryOverride, Date now, pid_t processID);

  // The base engine's pieces, unchanged and at once; the prompt and the whole
  // answer (or what came before a failure) are appended to the file.
  TextPieces generate(const std::string& prompt) const override;

  // Appends under one process-wide lock; never fails (file-system errors are
  // dropped, a non-regular file at the path is left alone).
  void append(std::string_view text) const;

 private:
  std::shared_ptr<const TextGenerating> base_;
  std::filesystem::path file_;
};

// Runs of characters that are not white space or line breaks.
std::size_t dumpWordCount(std::string_view text);

}  // namespace tessary
