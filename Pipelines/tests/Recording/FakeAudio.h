// Fakes of the audio and speech ports for the recording pipelines' tests.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pipelines/Ports/AudioCapturing.h"
#include "Pipelines/Ports/AudioDecoding.h"
#include "Pipelines/Ports/SpeechTranscribing.h"

namespace tessary::pipelines::testing {

struct AudioFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Hands out given samples in blocks; records what happened to the replay copy.
class FakeBlockReader final : public AudioBlockReading {
 public:
  struct Log {
    int blocksRead = 0;
    int finished = 0;
    int aborted = 0;
    double secondsPerBlock = 0;
    std::optional<std::filesystem::path> replayTo;
  };

  FakeBlockReader(std::vector<float> samples, double duration, std::size_t blockSamples,
                  std::shared_ptr<Log> log, std::function<void(int block)> beforeBlock, bool finishFails)
      : samples_(std::move(samples)),
        duration_(duration),
        blockSamples_(blockSamples),
        log_(std::move(log)),
        beforeBlock_(std::move(beforeBlock)),
        finishFails_(finishFails) {}

  std::optional<PCMChunk> next() override {
    if (beforeBlock_) beforeBlock_(log_->blocksRead + 1);
    if (position_ >= samples_.size()) return std::nullopt;
    const std::size_t end = std::min(samples_.size(), position_ + blockSamples_);
    PCMChunk chunk{std::vector<float>(samples_.begin() + static_cast<std::ptrdiff_t>(position_),
                                      samples_.begin() + static_cast<std::ptrdiff_t>(end)),
                   AudioFormat::pcm16kMono(), static_cast<double>(position_) / 16000.0};
    position_ = end;
    ++log_->blocksRead;
    return chunk;
  }
  double sourceDuration() const override { return duration_; }
  std::optional<std::filesystem::path> finishReplay() override {
    ++log_->finished;
    if (finishFails_) throw AudioFailure("replay copy could not be moved");
    return log_->replayTo;
  }
  void abortReplay() noexcept override { ++log_->aborted; }

 private:
  std::vector<float> samples_;
  double duration_;
  std::size_t blockSamples_;
  std::size_t position_ = 0;
  std::shared_ptr<Log> log_;
  std::function<void(int)> beforeBlock_;
  bool finishFails_;
};

// A decoder with block support over fixed samples.
class FakeBlockDecoder final : public AudioDecoding, public AudioBlockDecoding {
 public:
  explicit FakeBlockDecoder(std::vector<float> samples, std::optional<double> duration = std::nullopt)
      : samples(std::move(samples)),
        duration(duration.value_or(static_cast<double>(this->samples.size()) / 16000.0)) {}

  PCMBuffer decodeFile(const std::filesystem::path&) override {
    throw std::logic_error("a block decoder is never decoded whole");
  }
  std::unique_ptr<AudioBlockReading> blockReader(
      const std::filesystem::path&, double secondsPerBlock,
      const std::optional<std::filesystem::path>& replayTo) override {
    log->secondsPerBlock = secondsPerBlock;
    log->replayTo = replayTo;
    return std::make_unique<FakeBlockReader>(samples, duration,
                                             static_cast<std::size_t>(secondsPerBlock * 16000.0), log,
                                             beforeBlock, finishFails);
  }

  std::vector<float> samples;
  double duration;
  std::function<void(int block)> beforeBlock;
  bool finishFails = false;
  std::shared_ptr<FakeBlockReader::Log> log = std::make_shared<FakeBlockReader::Log>();
};

// A decoder without block support.
class FakeWholeDecoder final : public AudioDecoding {
 public:
  explicit FakeWholeDecoder(std::vector<float> samples) : samples(std::move(samples)) {}
  PCMBuffer decodeFile(const std::filesystem::path&) override {
    return PCMBuffer{samples, AudioFormat::pcm16kMono()};
  }
  std::vector<float> samples;
};

// Answers each batch through `answer` (piece number from 0, the buffer) and
// records the pieces it was given.
class FakeBatchTranscriber final : public SpeechTranscribing {
 public:
  using Answer =
      std::function<std::vector<Segment>(int piece, const PCMBuffer& buffer, const DocumentID& id)>;
  explicit FakeBatchTranscriber(Answer answer) : answer_(std::move(answer)) {}

  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<Language>& lang) override {
    int piece = 0;
    {
      std::lock_guard lock(mutex_);
      piece = static_cast<int>(pieceLengths.size());
      pieceLengths.push_back(buffer.samples.size());
      languages.push_back(lang);
    }
    return answer_(piece, buffer, documentID);
  }
  SegmentStream transcribeStream(ChunkStream, const DocumentID&) override {
    throw std::logic_error("not used");
  }

  std::vector<std::size_t> pieceLengths;
  std::vector<std::optional<Language>> languages;

 private:
  Answer answer_;
  std::mutex mutex_;
};

// Live capture whose chunk stream ends when it is stopped.
class FakeLiveCapture final : public AudioCapturing {
 public:
  PCMBuffer captureUtterance() override {
    if (utteranceFails) throw AudioFailure("no microphone");
    return utterance;
  }
  ChunkStream stream() override {
    std::lock_guard lock(mutex_);
    ++streams;
    if (streamFails) throw AudioFailure("capture could not start");
    chunks = Channel<PCMChunk>::make();
    return chunks;
  }
  void stop() noexcept override {
    ChunkStream current;
    {
      std::lock_guard lock(mutex_);
      ++stops;
      current = chunks;
    }
    if (current) current->finish();
  }

  PCMBuffer utterance{std::vector<float>(16000, 0.1f), AudioFormat::pcm16kMono()};
  bool utteranceFails = false;
  bool streamFails = false;
  int streams = 0;
  int stops = 0;
  ChunkStream chunks;

 private:
  std::mutex mutex_;
};

// A streaming transcriber whose turns the test sends itself; its sequence
// ends when the chunk stream ends, unless `endsWithAudio` is off.
class FakeStreamTranscriber final : public SpeechTranscribing {
 public:
  std::vector<Segment> transcribeBatch(const PCMBuffer&, const DocumentID& id,
                                       const std::optional<Language>&) override {
    std::vector<Segment> result = batchSegments;
    for (auto& segment : result) segment.documentID = id;
    return result;
  }
  SegmentStream transcribeStream(ChunkStream chunks, const DocumentID& id) override {
    turns = Channel<Segment>::make();
    documentID = id;
    if (endsWithAudio) chunks->onTermination([turns = turns](ChannelTermination) { turns->finish(); });
    return turns;
  }

  // One finished turn of the running stream.
  void say(std::string text, std::optional<std::string> speaker = std::nullopt) {
    Segment segment{.id = SegmentID::make(),
                    .documentID = *documentID,
                    .speaker = std::move(speaker),
                    .text = std::move(text)};
    turns->send(std::move(segment));
  }

  bool endsWithAudio = true;
  SegmentStream turns;
  std::optional<DocumentID> documentID;
  std::vector<Segment> batchSegments;
};

}  // namespace tessary::pipelines::testing
