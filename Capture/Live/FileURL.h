// The local path a "file:" URL names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The URL's scheme as written (the letters before the first ':', when they
// form one); absent when the text has none.
std::optional<std::string> urlScheme(std::string_view url);

// Whether `scheme` is "file", in any case.
bool isFileScheme(const std::optional<std::string>& scheme);

// The percent-decoded path of a "file:" URL whose host is empty or
// "localhost"; absent for anything else.
std::optional<std::filesystem::path> localPathOfFileURL(std::string_view url);

}  // namespace tessary
