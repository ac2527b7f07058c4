// Writes an export file so that a reader sees the old file or the whole new
// one, never a half-written file: the bytes go to a hidden ".partial" file
// beside the destination, which then replaces it.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "Core/Files/FaultHook.h"

namespace tessary::AtomicFile {

// Writes the bytes to a location; throws on failure.
using WriteFunction = std::function<void(std::string_view bytes, const std::filesystem::path& location)>;

// Writes durably through Core's atomic file write.
void systemWrite(std::string_view bytes, const std::filesystem::path& location);

// Writes `bytes` with `writeFunction` to ".<name>.<UUID>.partial" in the
// destination's folder, then renames it over the destination (keeping an
// existing file's permission bits). `hook` is called with "replace" (the
// destination exists) or "move" before the rename. On failure the
// destination is left as it was, the partial file is removed and the error
// is rethrown unchanged. Returns the destination.
std::filesystem::path write(std::string_view bytes, const std::filesystem::path& destination,
                            const WriteFunction& writeFunction = systemWrite,
                            const files::FaultHook& hook = {});

}  // namespace tessary::AtomicFile
