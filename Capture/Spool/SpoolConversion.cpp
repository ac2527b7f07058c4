#include "Capture/Spool/SpoolConversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "Capture/Spool/RecorderError.h"
#include "Capture/Wav/WavFile.h"
#include "Core/Files/AtomicFile.h"

namespace tessary::capture::spool {
namespace fs = std::filesystem;

namespace {

std::mutex injectorMutex;
ReadFaultInjector readFaultInjector;

ReadFaultInjector currentInjector() {
  std::lock_guard lock(injectorMutex);
  return readFaultInjector;
}

// How many samples to read: the injector's answer when one is set, never more
// than was asked, so a block cannot overrun its place in the output.
std::int64_t samplesToRead(const ReadFaultInjector& injector, const fs::path& file, std::int64_t want) {
  if (!injector) return want;
  return std::min(injector(file, want), want);
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

class SpoolReader {
 public:
  explicit SpoolReader(const fs::path& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) fail("cannot open the spool file", path, errno);
  }
  ~SpoolReader() { ::close(fd_); }
  SpoolReader(const SpoolReader&) = delete;
  SpoolReader& operator=(const SpoolReader&) = delete;

  const fs::path& path() const { return path_; }

  // Reads up to `want` samples into `block`, fewer only at the end of the
  // file; `want` below 1 reads nothing. Throws on a read error.
  void read(std::int64_t want, std::vector<float>& block) {
    block.clear();
    if (want < 1) return;
    block.resize(static_cast<std::size_t>(want));
    auto* bytes = reinterpret_cast<char*>(block.data());
    const std::size_t asked = block.size() * sizeof(float);
    std::size_t got = 0;
    while (got < asked) {
      const ssize_t n = ::read(fd_, bytes + got, asked - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot read the spool file", path_, errno);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    block.resize(got / sizeof(float));
  }

 private:
  fs::path path_;
  int fd_;
};

void createParentFolder(const fs::path& destination) {
  const fs::path parent = destination.parent_path();
  if (!parent.empty()) files::createDirectories(parent);
}

void requireWavRate(std::int64_t rate, const fs::path& destination) {
  if (!WavWriter::supportsRate(rate))
    throw RecorderError::couldNotOpenChannel(destination.filename().string());
}

// A WAV file being written under its staging name. Unless published, the
// staging file is removed when this goes away, so a failure leaves nothing
// half-written behind.
class StagedWav {
 public:
  StagedWav(const fs::path& destination, std::int64_t rate)
      : destination_(destination), staging_(stagingPathFor(destination)) {
    std::error_code ignored;
    fs::remove(staging_, ignored);
    writer_.emplace(staging_, rate);
  }
  ~StagedWav() {
    if (published_) return;
    writer_.reset();
    std::error_code ignored;
    fs::remove(staging_, ignored);
  }
  StagedWav(const StagedWav&) = delete;
  StagedWav& operator=(const StagedWav&) = delete;

  void write(std::span<const float> samples) { writer_->write(samples); }

  // Completes the file and swaps it in for the destination (rename replaces an
  // existing file in one step).
  void publish() {
    writer_->finish();
    writer_.reset();
    if (::rename(staging_.c_str(), destination_.c_str()) != 0) {
      fail("cannot move the finished WAV file into place", destination_, errno);
    }
    published_ = true;
    files::syncToStorage(staging_.parent_path().empty() ? fs::path(".") : staging_.parent_path());
  }

 private:
  fs::path destination_;
  fs::path staging_;
  std::optional<WavWriter> writer_;
  bool published_ = false;
};

// Writes `count` zero samples, one second at a time.
void writeSilence(StagedWav& output, std::int64_t count, std::int64_t rate) {
  const std::vector<float> zeros(static_cast<std::size_t>(std::min(std::max<std::int64_t>(count, 0), rate)),
                                 0.0f);
  while (count > 0) {
    const auto part = static_cast<std::size_t>(std::min<std::int64_t>(count, rate));
    output.write(std::span<const float>(zeros.data(), part));
    count -= static_cast<std::int64_t>(part);
  }
}

}  // namespace

void setReadFaultInjector(ReadFaultInjector injector) {
  std::lock_guard lock(injectorMutex);
  readFaultInjector = std::move(injector);
}

std::int64_t spooledSampleCount(const fs::path& spoolFile) {
  std::error_code error;
  const auto size = fs::file_size(spoolFile, error);
  if (error) return 0;
  return static_cast<std::int64_t>(size / 4);
}

fs::path stagingPathFor(const fs::path& destination) {
  return destination.parent_path() / ("." + destination.filename().string() + ".partial");
}

void convertChannel(const fs::path& spoolFile, std::int64_t rate, const fs::path& destination,
                    std::int64_t length) {
  const std::int64_t total = spooledSampleCount(spoolFile);
  if (std::max(total, length) < 1) throw RecorderError::nothingRecorded();
  createParentFolder(destination);
  requireWavRate(rate, destination);
  StagedWav output(destination, rate);
  std::optional<SpoolReader> input;
  if (total >= 1) input.emplace(spoolFile);
  const ReadFaultInjector injector = currentInjector();

  std::vector<float> block;
  std::int64_t done = 0;
  while (done < total) {
    // A short read is followed by further reads; only an empty one gives up.
    input->read(samplesToRead(injector, spoolFile, std::min(total - done, rate)), block);
    if (block.empty()) break;
    output.write(block);
    done += static_cast<std::int64_t>(block.size());
  }
  if (done != total) throw RecorderError::incompleteSource(spoolFile.filename().string(), done, total);
  writeSilence(output, length - total, rate);
  output.publish();
}

void mixChannels(const fs::path& youFile, const fs::path& othersFile, std::int64_t rate,
                 const fs::path& destination, std::int64_t length) {
  const std::int64_t youCount = spooledSampleCount(youFile);
  const std::int64_t othersCount = spooledSampleCount(othersFile);
  const std::int64_t total = std::max({youCount, othersCount, length});
  if (total < 1) throw RecorderError::nothingRecorded();
  createParentFolder(destination);
  requireWavRate(rate, destination);
  StagedWav output(destination, rate);
  std::optional<SpoolReader> you;
  std::optional<SpoolReader> others;
  if (youCount >= 1) you.emplace(youFile);
  if (othersCount >= 1) others.emplace(othersFile);
  const ReadFaultInjector injector = currentInjector();

  std::vector<float> youBlock;
  std::vector<float> othersBlock;
  std::vector<float> mixed;
  std::int64_t done = 0;
  // Reads one channel's part of the block; false when the channel came up short.
  const auto readChannel = [&](std::optional<SpoolReader>& reader, std::int64_t count, std::int64_t block,
                               std::vector<float>& samples) {
    samples.clear();
    if (!reader || done >= count) return true;
    const std::int64_t expected = std::min(count - done, block);
    reader->read(samplesToRead(injector, reader->path(), expected), samples);
    return static_cast<std::int64_t>(samples.size()) >= expected;
  };
  while (done < total) {
    const std::int64_t block = std::min(total - done, rate);
    const bool youComplete = readChannel(you, youCount, block, youBlock);
    const bool othersComplete = youComplete && readChannel(others, othersCount, block, othersBlock);
    if (!youComplete || !othersComplete) throw RecorderError::incompleteSource("mixed", done, total);

    mixed.assign(static_cast<std::size_t>(block), 0.0f);
    for (std::size_t i = 0; i < youBlock.size(); ++i) mixed[i] += youBlock[i];
    for (std::size_t i = 0; i < othersBlock.size(); ++i) mixed[i] += othersBlock[i];
    for (float& sample : mixed) sample = std::max(std::min(sample, 1.0f), -1.0f);
    output.write(mixed);
    done += block;
  }
  output.publish();
}

void writeWav(std::span<const float> samples, std::int64_t rate, const fs::path& destination) {
  createParentFolder(destination);
  requireWavRate(rate, destination);
  StagedWav output(destination, rate);
  output.write(samples);
  output.publish();
}

fs::path channelFile(const fs::path& sessionFolder, ChunkSource channel) {
  return sessionFolder / (std::string(rawValue(channel)) + ".f32");
}

std::optional<SpoolFinalizeOutcome> convertSession(const fs::path& sessionFolder, std::int64_t rate,
                                                   const std::function<fs::path(ChunkSource)>& into,
                                                   const std::optional<fs::path>& mixedTo,
                                                   const std::map<ChunkSource, std::int64_t>& lengths) {
  constexpr ChunkSource kOrder[] = {ChunkSource::you, ChunkSource::others, ChunkSource::mixed};
  const auto lengthOf = [&](ChunkSource channel) {
    const auto given = lengths.find(channel);
    return std::max(spooledSampleCount(channelFile(sessionFolder, channel)),
                    given == lengths.end() ? 0 : given->second);
  };
  std::vector<ChunkSource> recorded;
  for (const ChunkSource channel : kOrder) {
    if (lengthOf(channel) >= 1) recorded.push_back(channel);
  }
  if (recorded.empty()) return std::nullopt;

  SpoolFinalizeOutcome outcome;
  const auto noteFailure = [&](const std::string& description) {
    if (!outcome.firstFailure) outcome.firstFailure = description;
  };
  for (const ChunkSource channel : recorded) {
    try {
      const fs::path destination = into(channel);
      convertChannel(channelFile(sessionFolder, channel), rate, destination, lengthOf(channel));
      outcome.produced[channel] = destination;
    } catch (const std::exception& error) {
      outcome.failed.push_back(channel);
      noteFailure(error.what());
    }
  }
  const bool mixedRecorded =
      std::find(recorded.begin(), recorded.end(), ChunkSource::mixed) != recorded.end();
  const std::int64_t mixLength = std::max(lengthOf(ChunkSource::you), lengthOf(ChunkSource::others));
  if (mixedTo && !mixedRecorded && mixLength >= 1) {
    try {
      mixChannels(channelFile(sessionFolder, ChunkSource::you),
                  channelFile(sessionFolder, ChunkSource::others), rate, *mixedTo, mixLength);
      outcome.produced[ChunkSource::mixed] = *mixedTo;
    } catch (const std::exception& error) {
      outcome.mixedFailed = true;
      noteFailure(error.what());
    }
  }
  return outcome;
}

}  // namespace tessary::capture::spool
