#include "Capture/Decoding/AudioBlockReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "Capture/Decoding/AudioPCM.h"
#include "Capture/Wav/WavFile.h"
#include "Core/Base/TessaryError.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Log/Log.h"

namespace tessary {

namespace fs = std::filesystem;

namespace {

// What the resampler may still hold after the last block is far less.
constexpr std::size_t kFlushCapacityFrames = 4096;
constexpr double kShortestBlockSeconds = 0.05;

fs::path folderOf(const fs::path& file) {
  const fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

double AudioPCM::StreamStats::duration() const {
  return static_cast<double>(totalSamples) / static_cast<double>(AudioFormat::pcm16kMono().sampleRate);
}

AudioBlockReader::AudioBlockReader(const fs::path& url, double secondsPerBlock,
                                   std::optional<fs::path> replayTo)
    : source_(url) {
  const AudioFormat processing = source_.format();
  if (source_.lengthFrames() > 0) {
    sourceDuration_ =
        static_cast<double>(source_.lengthFrames()) / static_cast<double>(processing.sampleRate);
  }

  // A block and what it converts to must stay countable in 32 bits.
  if (std::isnan(secondsPerBlock)) throw TessaryError::invalidInput("Seconds per block is not a number");
  const double blockFrames = std::round(std::max(secondsPerBlock, kShortestBlockSeconds) *
                                        static_cast<double>(processing.sampleRate));
  const double outputFrames =
      blockFrames * static_cast<double>(outFormat_.sampleRate) / static_cast<double>(processing.sampleRate) +
      1024;
  if (!(outputFrames <= std::numeric_limits<std::int32_t>::max() &&
        blockFrames <= std::numeric_limits<std::int32_t>::max())) {
    throw TessaryError::invalidInput("Seconds per block out of range: " + std::to_string(secondsPerBlock));
  }
  framesPerBlock_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(blockFrames));

  readBuffer_.format = processing;
  try {
    readBuffer_.samples.reserve(static_cast<std::size_t>(framesPerBlock_) *
                                static_cast<std::size_t>(processing.channels));
  } catch (const std::bad_alloc&) {
    throw TessaryError::unsupported("Cannot allocate read buffer for " + source_.name());
  } catch (const std::length_error&) {
    throw TessaryError::unsupported("Cannot allocate read buffer for " + source_.name());
  }

  if (processing.sampleRate != outFormat_.sampleRate) {
    converter_ = AudioConverter::make(processing, outFormat_);
    if (!converter_)
      throw TessaryError::unsupported("Cannot build 16 kHz mono converter for " + source_.name());
  }

  replayDestination_ = std::move(replayTo);
  if (!replayDestination_) return;
  if (replayDestination_->filename().empty()) {
    throw TessaryError::invalidInput("The replay destination has no file name: " +
                                     replayDestination_->string());
  }
  const fs::path folder = folderOf(*replayDestination_);
  files::createDirectories(folder);
  const fs::path staging = folder / ("." + replayDestination_->stem().string() + "." +
                                     newUUIDText(LetterCase::upper) + ".partial.wav");
  try {
    replayFile_ = std::make_unique<capture::WavWriter>(staging, outFormat_.sampleRate);
  } catch (...) {
    std::error_code ignored;
    fs::remove(staging, ignored);
    throw;
  }
  replayStaging_ = staging;
}

AudioBlockReader::~AudioBlockReader() {
  if (!replayCompleted_ && replayStaging_) dropStaging();
}

std::int64_t AudioBlockReader::expectedSamples() const {
  return std::llround(sourceDuration_ * static_cast<double>(outFormat_.sampleRate));
}

std::optional<PCMChunk> AudioBlockReader::next() {
  while (!atEOF_) {
    const std::size_t frames = source_.read(static_cast<std::size_t>(framesPerBlock_), readBuffer_.samples);
    if (frames == 0) {
      atEOF_ = true;
      break;
    }
    stats_.maxSourceFramesPerRead =
        std::max(stats_.maxSourceFramesPerRead, static_cast<std::int64_t>(frames));
    std::vector<float> samples;
    if (converter_) {
      // Called directly rather than through AudioPCM::convert, so that a
      // resampler failure is told apart from a block it merely holds back.
      const std::size_t capacity =
          AudioPCM::outputCapacity(frames, readBuffer_.format.sampleRate, outFormat_.sampleRate);
      samples.reserve(capacity);
      if (!converter_->convert(readBuffer_.samples, capacity, samples)) {
        throw TessaryError::unsupported("Failed reading " + source_.name() +
                                        ": the audio could not be resampled");
      }
    } else {
      samples = AudioPCM::floatChannelData(readBuffer_);
    }
    if (samples.empty()) continue;
    return handOut(std::move(samples));
  }
  return flush();
}

std::optional<PCMChunk> AudioBlockReader::flush() {
  if (flushed_) return std::nullopt;
  flushed_ = true;
  if (!converter_) return std::nullopt;
  std::vector<float> samples;
  if (!converter_->flush(kFlushCapacityFrames, samples) || samples.empty()) return std::nullopt;
  return handOut(std::move(samples));
}

PCMChunk AudioBlockReader::handOut(std::vector<float> samples) {
  if (replayFile_) replayFile_->write(samples);
  const std::int64_t firstSample = emitted_;
  const auto count = static_cast<std::int64_t>(samples.size());
  emitted_ += count;
  stats_.blocks += 1;
  stats_.maxSamplesPerChunk = std::max(stats_.maxSamplesPerChunk, count);
  stats_.totalSamples = emitted_;
  const double timestamp = static_cast<double>(firstSample) / static_cast<double>(outFormat_.sampleRate);
  return PCMChunk{std::move(samples), outFormat_, timestamp, ChunkSource::mixed};
}

std::optional<fs::path> AudioBlockReader::finishReplay() {
  if (!replayDestination_ || !replayStaging_ || !replayFile_) return std::nullopt;
  const fs::path staging = *replayStaging_;
  try {
    replayFile_->finish();
  } catch (...) {
    dropStaging();  // an unfinished copy is of no use to anyone
    throw;
  }
  replayFile_.reset();
  replayStaging_.reset();
  // rename replaces an existing destination atomically and otherwise moves.
  fs::rename(staging, *replayDestination_);
  replayCompleted_ = true;
  try {
    files::syncToStorage(folderOf(*replayDestination_));
  } catch (const fs::filesystem_error& error) {
    // The copy itself is on storage and in place; only the folder entry may lag.
    log::line("decoding",
              std::string("replay copy in place but its folder could not be flushed: ") + error.what());
  }
  return replayDestination_;
}

void AudioBlockReader::abortReplay() noexcept {
  dropStaging();
}

void AudioBlockReader::dropStaging() noexcept {
  replayFile_.reset();
  if (replayStaging_) {
    std::error_code ignored;
    fs::remove(*replayStaging_, ignored);
    replayStaging_.reset();
  }
}

}  // namespace tessary
