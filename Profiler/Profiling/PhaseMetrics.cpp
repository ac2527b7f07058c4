#include "Profiler/Profiling/PhaseMetrics.h"

#include "Profiler/Profiling/ReportText.h"

namespace tessary::profiler {

using report::format;

double LLMMetrics::prefillTokensPerSecond() const {
  return prefillTime > 0 ? static_cast<double>(promptTokens) / prefillTime : 0;
}

double LLMMetrics::generationTokensPerSecond() const {
  return generationTime > 0 ? static_cast<double>(generatedTokens) / generationTime : 0;
}

std::string LLMMetrics::summary() const {
  const double t = tokenizationTime * 1000, p = prefillTime * 1000, g = generationTime * 1000,
               d = decodingTime * 1000;
  return "Tokenization: " + format("%.1f", t) + " ms\nPrefill: " + format("%.1f", p) + " ms (" +
         std::to_string(promptTokens) + " tokens, " + format("%.0f", prefillTokensPerSecond()) +
         " tok/s)\nGeneration: " + format("%.1f", g) + " ms (" + std::to_string(generatedTokens) + " tokens, " +
         format("%.1f", generationTokensPerSecond()) + " tok/s)\nDecoding: " + format("%.1f", d) +
         " ms\nTotal: " + format("%.1f", t + p + g) + " ms";
}

std::string LLMMetrics::compactSummary() const {
  return "Prefill: " + format("%.0f", prefillTokensPerSecond()) + " tok/s (" + std::to_string(promptTokens) +
         " tok) | Gen: " + format("%.1f", generationTokensPerSecond()) + " tok/s (" +
         std::to_string(generatedTokens) + " tok)";
}

double TTSMetrics::realtimeFactor() const { return totalTime() > 0 ? audioDurationSeconds / totalTime() : 0; }

double TTSMetrics::framesPerSecond() const {
  return semanticGenTime > 0 ? static_cast<double>(numFrames) / semanticGenTime : 0;
}

std::string TTSMetrics::summary() const {
  return "Tokenization: " + format("%.1f", tokenizationTime * 1000) + " ms\nSemantic Gen: " +
         format("%.1f", semanticGenTime * 1000) + " ms (" + std::to_string(numFrames) + " frames, " +
         format("%.1f", framesPerSecond()) + " fr/s)\nFlow Matching: " + format("%.1f", flowMatchingTime * 1000) +
         " ms\nCodec Decode: " + format("%.1f", codecDecodeTime * 1000) + " ms\nTTFT: " +
         format("%.1f", timeToFirstToken * 1000) + " ms\nTotal: " + format("%.1f", totalTime() * 1000) +
         " ms\nAudio: " + format("%.2f", audioDurationSeconds) + "s | RT factor: " + format("%.2f", realtimeFactor()) +
         "x";
}

std::string TTSMetrics::compactSummary() const {
  return "Semantic: " + format("%.1f", framesPerSecond()) + " fr/s (" + std::to_string(numFrames) +
         " fr) | RT: " + format("%.2f", realtimeFactor()) + "x | TTFT: " + format("%.0f", timeToFirstToken * 1000) +
         "ms";
}

}  // namespace tessary::profiler
