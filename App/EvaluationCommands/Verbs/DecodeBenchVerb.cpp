#include "App/EvaluationCommands/Verbs/DecodeBenchVerb.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "Capture/Decoding/FileDecoding.h"
#include "Core/System/MemoryFootprint.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {
namespace {

constexpr double kMegabyte = 1048576.0;

std::int64_t footprint() { return MemoryFootprint::current().value_or(0); }

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void print(const std::string& message) { writeOut(message + "\n"); }

}  // namespace

void runDecodeBenchVerb(const Value& path) {
  if (!path || path->empty()) {
    print("usage: Tessary --decode-bench <audio-file>");
    return;
  }
  // The path as typed: no tilde expansion.
  const std::filesystem::path file(*path);
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    print("no such file: " + *path);
    return;
  }
  const auto size = std::filesystem::file_size(file, error);
  print("file: " + file.filename().string() + "  (" +
        formatted("%.1f", {error ? 0.0 : static_cast<double>(size) / kMegabyte}) + " MB on disk)");

  std::int64_t streamed = 0, largest = 0, peakGrowth = 0;
  const std::int64_t base = footprint();
  auto start = std::chrono::steady_clock::now();
  try {
    AudioPCM::streamFile(file, 1.0, [&](PCMChunk chunk) {
      const auto count = static_cast<std::int64_t>(chunk.samples.size());
      streamed += count;
      largest = std::max(largest, count);
      peakGrowth = std::max(peakGrowth, footprint() - base);
    });
  } catch (...) {
    print("streamed decode failed: " + plainDescription(std::current_exception()));
    return;
  }
  const double streamedTime = seconds(start);

  const std::int64_t before = footprint();
  start = std::chrono::steady_clock::now();
  std::int64_t whole = 0;
  std::int64_t wholeGrowth = 0;
  try {
    const auto chunks = AudioPCM::decodeFile(file, 1.0);
    wholeGrowth = footprint() - before;
    for (const auto& chunk : chunks) whole += static_cast<std::int64_t>(chunk.samples.size());
  } catch (...) {
    print("whole-file decode failed");
    return;
  }
  const double wholeTime = seconds(start);

  print(formatted("duration:        %.1f min\nsamples:         streamed %d, whole-file %d", 
                  {static_cast<double>(streamed) / 16000 / 60, streamed, whole}) +
        (streamed == whole ? "  (identical)" : "  ** MISMATCH **") +
        formatted("\n\nbounded (redo today)\n  peak footprint during the pass: %.1f MB\n"
                  "  largest buffer held at once:    %.1f MB (%d samples)\n  wall clock:                     %.1f s"
                  "\n\nwhole-file (what the redo used to do)\n  peak footprint during the pass: %.1f MB\n"
                  "  resident result:                %.1f MB (every sample live at once)\n"
                  "  wall clock:                     %.1f s",
                  {static_cast<double>(peakGrowth) / kMegabyte, static_cast<double>(largest) * 4 / kMegabyte, largest,
                   streamedTime, static_cast<double>(wholeGrowth) / kMegabyte, static_cast<double>(whole) * 4 / kMegabyte,
                   wholeTime}));
}

}  // namespace tessary::headless
