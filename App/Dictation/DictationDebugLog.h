// The one diagnostic trace of dictation and the model downloads: each line
// "[<UTC time>] <message>" goes to standard error at once and is appended to
// "dictation-debug.log" in the support folder by a writer thread of its own,
// in call order. The file is private to the user (0600): it can hold words
// from other applications' fields. Never fails; safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessary::dictation {

void dictationDebugLog(std::string_view message);

// The line as written, for a time in seconds since 1970.
std::string dictationDebugLine(std::string_view message, double unixSeconds);

// Waits until every line logged so far has reached the file.
void flushDictationDebugLog();

std::filesystem::path dictationDebugLogPath();

}  // namespace tessary::dictation
