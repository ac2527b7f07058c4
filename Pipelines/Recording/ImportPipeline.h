// Turns an audio or video file into a transcribed document of the library, or
// transcribes a file again for an existing document without storing anything.
//
// A decoder that can also read block by block is read in one-second blocks and
// transcribed in windows of at most two minutes, each cut at the quietest
// 20 ms near its end, so memory stays bounded whatever the file's length. Any
// other decoder is decoded whole and transcribed in one call.
//
// Nothing is kept between calls, so calls may run side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Language.h"
#include "Core/Domain/Segment.h"
#include "Modes/Vocabulary/Vocabulary.h"
#include "Pipelines/Ports/AudioDecoding.h"
#include "Pipelines/Ports/DocumentStore.h"
#include "Pipelines/Ports/SpeechTranscribing.h"

namespace tessary {

class ImportPipeline {
 public:
  // The file yielded no samples.
  class BoundedError : public std::exception {
   public:
    enum class Case { noAudio };
    static BoundedError noAudio() { return BoundedError(Case::noAudio); }
    Case kind() const noexcept { return kind_; }
    const char* what() const noexcept override { return "noAudio"; }
    friend bool operator==(const BoundedError& a, const BoundedError& b) { return a.kind_ == b.kind_; }

   private:
    explicit BoundedError(Case kind) : kind_(kind) {}
    Case kind_;
  };

  // Called with a figure from 0 to 1 on the calling thread; not kept.
  using Progress = std::function<void(double)>;

  static constexpr double kSecondsPerBlock = 1.0;
  static constexpr std::size_t kSampleRate = 16000;
  static constexpr std::size_t kWindowSamples = 1'920'000;  // 120 s
  static constexpr std::size_t kCutSearchSpan = 32'000;     // 2 s before the window length
  static constexpr std::size_t kQuietFrame = 320;           // 20 ms
  static constexpr std::size_t kShortestCut = 1600;
  static constexpr std::size_t kShortestPiece = 1600;        // 0.1 s
  static constexpr std::size_t kWindowCapacity = 1'936'000;  // 121 s

  ImportPipeline(std::shared_ptr<AudioDecoding> decoder, std::shared_ptr<SpeechTranscribing> transcriber,
                 std::shared_ptr<DocumentStore> store, std::function<Date()> clock);

  // Stores the file as a new imported document and returns its id. With
  // `replayTo` and a block-wise decoder, a copy of the decoded audio is kept
  // there once the transcript is stored.
  DocumentID run(const std::filesystem::path& url, const VocabularySnapshot& vocab,
                 const std::optional<Language>& lang, const std::optional<std::filesystem::path>& replayTo,
                 const Progress& progress) const;

  // The file's segments for the existing document; stores nothing. Throws
  // BoundedError::noAudio when the file yields no samples.
  std::vector<Segment> transcribeExisting(const std::filesystem::path& url, const DocumentID& into,
                                          const VocabularySnapshot& vocab,
                                          const std::optional<Language>& lang,
                                          const Progress& progress) const;

  // Where to cut a window of samples near `target`: the centre of the first
  // quietest 20 ms frame of the `span` samples before it; the window's length
  // when it is shorter than `target`.
  static std::size_t quietestCut(std::span<const float> window, std::size_t target, std::size_t span);

  // The markdown transcript stored with an imported document.
  static std::string importedTranscriptMarkdown(const std::string& title,
                                                const std::vector<Segment>& segments);

 private:
  struct Reading;

  void readBlocks(AudioBlockReading& reader, Reading& reading, const DocumentID& documentID,
                  const std::optional<Language>& lang, const Progress& progress) const;
  void transcribeWindow(Reading& reading, const DocumentID& documentID, const std::optional<Language>& lang,
                        bool final) const;
  Document makeDocument(const DocumentID& id, const std::filesystem::path& url,
                        const std::optional<Language>& lang, std::optional<double> duration) const;

  std::shared_ptr<AudioDecoding> decoder_;
  std::shared_ptr<SpeechTranscribing> transcriber_;
  std::shared_ptr<DocumentStore> store_;
  std::function<Date()> clock_;
};

}  // namespace tessary
