// How long records are measured: in words, never in tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::longrecord {

// Pieces between spaces, line feeds and tabs; decides whether a record is long.
std::int64_t whitespaceWordCount(std::string_view text);

// Pieces between spaces only (a line feed or tab inside a piece belongs to
// it); sizes windows and leads.
std::vector<std::string_view> spaceWords(std::string_view text);
std::int64_t spaceWordCount(std::string_view text);

// All pieces between line feeds, empty ones included.
std::vector<std::string_view> splitLines(std::string_view text);

// An optional "+" or "-" and ASCII digits only, within the signed 64-bit
// range; nothing otherwise.
std::optional<std::int64_t> parseWholeDecimal(std::string_view text);

// The environment variable parsed as above; nothing when unset or malformed.
std::optional<std::int64_t> environmentWholeNumber(const char* name);

}  // namespace tessary::longrecord
