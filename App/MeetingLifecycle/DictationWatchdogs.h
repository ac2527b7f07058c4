// The rules of the dictation's watchdogs: the capture watchdog's verdict on
// a microphone that delivered no words, the activity watchdog's countdown
// note, and when an abandoned dictation's microphone is released by force.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessary::lifecycle {

enum class CaptureWatchVerdict { keepListening, noChunks, belowSpeechLevel };

// 6 s after the stream opened without words.
CaptureWatchVerdict captureWatchVerdict(std::int64_t chunks, float maxRMS);

// The note the activity watchdog leaves for `idleSeconds` without words
// (limit 90 s, warning lead 15 s): the countdown, the note that replaces it
// once words come back (naming the dictation key, `keyName`), or none to
// leave the note alone.
std::optional<std::string> activityNote(double idleSeconds, const std::string& currentNote,
                                        const std::string& keyName, double limit = 90, double lead = 15);

// After the abandoned dictation was stopped: force the release only while it
// still holds the microphone and its stream has not ended; a stream that
// ended is draining its last words and releases the microphone itself.
bool shouldForceRelease(bool stillHeldBySession, bool micStreamEnded);

// A microphone level as the dictation's log lines write it ("%.4f").
std::string micLevelText(float rms);

}  // namespace tessary::lifecycle
