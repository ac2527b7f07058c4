// Turning spool files into WAV files: one channel converted, the "you" and
// "others" channels mixed, or samples held in memory written out. Spool files
// are streamed one second (one `rate` of samples) per block, and every output
// is written under a hidden staging name beside its destination and moved into
// place only when complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "Capture/Spool/SpoolFinalizeOutcome.h"
#include "Core/Domain/PCM.h"

namespace tessary::capture::spool {

// Given a spool file and the number of samples about to be read from it,
// returns the number to read instead (a larger answer reads only what was
// asked), or throws. Provokes short and failing reads in tests.
using ReadFaultInjector =
    std::function<std::int64_t(const std::filesystem::path& spoolFile, std::int64_t want)>;

// The process-wide read fault injector; unset by default. Set it before the
// conversions run.
void setReadFaultInjector(ReadFaultInjector injector);

// Samples in a spool file: its size divided by 4, rounded down; 0 when it does
// not exist or cannot be examined.
std::int64_t spooledSampleCount(const std::filesystem::path& spoolFile);

// ".<name>.partial" in the destination's folder.
std::filesystem::path stagingPathFor(const std::filesystem::path& destination);

// Converts a spool file to a 16-bit WAV file at `rate`, followed by silence
// up to `length` samples when the file holds fewer (a missing file then gives
// silence only). Throws RecorderError (nothingRecorded when there is not one
// sample to write, couldNotOpenChannel, incompleteSource) or the file
// system's error; the destination is then untouched and no staging file stays.
void convertChannel(const std::filesystem::path& spoolFile, std::int64_t rate,
                    const std::filesystem::path& destination, std::int64_t length = 0);

// Writes the sum of the two spool files, sample by sample, clamped to -1...1;
// the shorter channel is padded with silence, and the mix with silence up to
// `length` samples. Throws as `convertChannel`, with incompleteSource naming
// the channel "mixed".
void mixChannels(const std::filesystem::path& youFile, const std::filesystem::path& othersFile,
                 std::int64_t rate, const std::filesystem::path& destination, std::int64_t length = 0);

// Writes samples held in memory as a WAV file; an empty list gives a file with
// no samples. Throws couldNotOpenChannel for a rate no WAV file can hold, or
// the file system's error.
void writeWav(std::span<const float> samples, std::int64_t rate, const std::filesystem::path& destination);

// Converts the channel files of a session folder in the order you, others,
// mixed, then mixes "you" and "others" into `mixedTo` when it is given and no
// "mixed" channel holds samples. `lengths` gives channels a length in samples
// that their WAV files are padded to with silence, and makes a channel with
// a length count as recorded even without a file. Each failure is noted in
// the outcome and the rest goes on. Returns nothing when no channel has a
// sample.
std::optional<SpoolFinalizeOutcome> convertSession(
    const std::filesystem::path& sessionFolder, std::int64_t rate,
    const std::function<std::filesystem::path(ChunkSource)>& into,
    const std::optional<std::filesystem::path>& mixedTo,
    const std::map<ChunkSource, std::int64_t>& lengths = {});

// "<raw value>.f32" in the session folder.
std::filesystem::path channelFile(const std::filesystem::path& sessionFolder, ChunkSource channel);

}  // namespace tessary::capture::spool
