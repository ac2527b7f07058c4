// Derived figures and printable summaries of one text-generation run and of
// one speech-synthesis run.
#pragma once

#include <cstdint>
#include <string>

namespace tessary::profiler {

struct LLMMetrics {
  double tokenizationTime = 0;  // seconds
  double prefillTime = 0;
  double generationTime = 0;
  double decodingTime = 0;
  std::int64_t promptTokens = 0;
  std::int64_t generatedTokens = 0;

  double totalTime() const { return tokenizationTime + prefillTime + generationTime; }
  double prefillTokensPerSecond() const;
  double generationTokensPerSecond() const;
  std::string summary() const;
  std::string compactSummary() const;
};

struct TTSMetrics {
  double tokenizationTime = 0;  // seconds
  double semanticGenTime = 0;
  double flowMatchingTime = 0;
  double codecDecodeTime = 0;
  double timeToFirstToken = 0;
  std::int64_t numFrames = 0;
  double audioDurationSeconds = 0;

  double totalTime() const { return tokenizationTime + semanticGenTime + flowMatchingTime + codecDecodeTime; }
  double realtimeFactor() const;
  double framesPerSecond() const;
  std::string summary() const;
  std::string compactSummary() const;
};

}  // namespace tessary::profiler
