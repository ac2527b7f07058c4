#include "App/DiagnosticCommands/Verbs/VerifyMeetingVerb.h"

#include <chrono>

#include "App/DiagnosticCommands/Support/ChunkPumps.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiagnosticCommands/Verbs/FileVerbs.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {
namespace {

constexpr std::size_t kChunkSamples = 8960;  // 560 ms at 16 kHz

struct Reached {
  std::int64_t segments = 0;
  std::int64_t characters = 0;
  double span = 0;
};

std::string report(double seconds, const Reached& reached, double elapsed) {
  const double percent = seconds > 0 ? reached.span / seconds * 100 : 0;
  return formatted(
      "\n--- verify-meeting ---\naudio:        %.1f min (%.0f s)\nsegments:     %d\nchars:        %d\n"
      "span reached: %.0f s  (%.1f%% of file — want ~full, NOT ~25%%)\nelapsed:      %.1f s\n--- end ---\n",
      {seconds / 60, seconds, reached.segments, reached.characters, reached.span, percent, elapsed});
}

}  // namespace

void runVerifyMeetingVerb(const Arguments& arguments, const HeadlessServices& services,
                          const MeetingTranscription& transcribe) {
  const auto found =
      existingFileArgument("--verify-meeting", "usage: Tessary --verify-meeting <audiofile>\n", arguments);
  if (!found) return;
  writeErr("▸ Decoding " + found->filename().string() + "…\n");
  PCMBuffer buffer;
  try {
    buffer = services.decodeFile(*found);
  } catch (...) {
    writeErr("✗ decode failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  const double seconds = static_cast<double>(buffer.samples.size()) / 16000;
  writeErr(formatted("  %.1f min of audio — feeding through the meeting transcriber as an 'Others' stream…\n",
                     {seconds / 60}));
  const auto chunks = Channel<PCMChunk>::make();
  feedChunks(buffer.samples, kChunkSamples, chunks);

  const auto start = std::chrono::system_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::system_clock::now() - start).count(); };
  Reached reached;
  try {
    const auto segments = transcribe(chunks, DocumentID::make());
    while (auto segment = segments->next()) {
      ++reached.segments;
      reached.characters += static_cast<std::int64_t>(text::graphemeCount(segment->text));
      if (segment->tsEnd) reached.span = std::max(reached.span, *segment->tsEnd);
    }
  } catch (...) {
    writeErr("✗ stream errored (stall guard fired?): " + plainDescription(std::current_exception()) + "\n");
  }
  writeOut(report(seconds, reached, elapsed()));
}

}  // namespace tessary::headless
