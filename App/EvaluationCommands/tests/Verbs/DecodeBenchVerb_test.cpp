#include "App/EvaluationCommands/Verbs/DecodeBenchVerb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "Capture/Wav/WavFile.h"

namespace tessary::headless {
namespace {

std::string masked(const std::string& text) {
  return std::regex_replace(
      std::regex_replace(text, std::regex("(footprint during the pass: )-?[0-9.]+"), "$1<m>"),
      std::regex("(wall clock: +)[0-9.]+"), "$1<t>");
}

TEST(DecodeBenchVerb, BothPassesOfOneMinuteAgree) {
  const auto folder = std::filesystem::temp_directory_path() / ("tessary-decode-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "minute.wav";
  {
    capture::WavWriter writer(file);
    writer.write(std::vector<float>(960000, 0.1f));
    writer.finish();
  }
  OutputCapture capture;
  runDecodeBenchVerb(file.string());
  EXPECT_EQ(masked(capture.out()),
            "file: minute.wav  (1.8 MB on disk)\n"
            "duration:        1.0 min\nsamples:         streamed 960000, whole-file 960000  (identical)\n\n"
            "bounded (redo today)\n  peak footprint during the pass: <m> MB\n"
            "  largest buffer held at once:    0.1 MB (16000 samples)\n  wall clock:                     <t> s\n\n"
            "whole-file (what the redo used to do)\n  peak footprint during the pass: <m> MB\n"
            "  resident result:                3.7 MB (every sample live at once)\n  wall clock:                     <t> s\n");
  EXPECT_EQ(capture.err(), "");
  std::filesystem::remove_all(folder);
}

TEST(DecodeBenchVerb, RefusalsGoToStandardOutput) {
  const auto folder = std::filesystem::temp_directory_path() / ("tessary-decode-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "noise.wav") << "not audio";
  OutputCapture capture;
  runDecodeBenchVerb(std::nullopt);
  runDecodeBenchVerb(std::string());
  runDecodeBenchVerb(std::string("~/no-such.wav"));
  runDecodeBenchVerb((folder / "noise.wav").string());
  const std::string out = capture.out();
  EXPECT_TRUE(out.starts_with("usage: Tessary --decode-bench <audio-file>\nusage: Tessary --decode-bench <audio-file>\n"
                              "no such file: ~/no-such.wav\nfile: noise.wav  (0.0 MB on disk)\nstreamed decode failed: "))
      << out;
  EXPECT_EQ(capture.err(), "");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tessary::headless
