#include "App/DiagnosticCommands/Verbs/CheckFontsVerb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

TEST(ScriptBucketName, TableThenTheBlockOfTheCode) {
  EXPECT_EQ(scriptBucketName(U'क'), "Devanagari");
  EXPECT_EQ(scriptBucketName(U'Ж'), "Cyrillic");
  EXPECT_EQ(scriptBucketName(U'中'), "CJK");
  EXPECT_EQ(scriptBucketName(0x1F600), "emoji/symbols");
  EXPECT_EQ(scriptBucketName(0x2615), "emoji/symbols");
  EXPECT_EQ(scriptBucketName(0x0E01), "U+0E01 block");
}

// DejaVu Serif stands in for the display family, bundled from a folder of its own.
TEST(CheckFontsVerb, DejaVuSerifUnderTheFamilyName) {
  const std::filesystem::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  if (!std::filesystem::exists(system)) GTEST_SKIP() << "fonts-dejavu is not installed";
  const auto folder = std::filesystem::temp_directory_path() / ("tessary-fonts-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(system, folder / "DejaVuSerif.ttf");
  std::ofstream(folder / "notes.txt") << "not a font";
  const auto fonts = fontconfigQueries(folder, "DejaVu Serif");
  OutputCapture capture;
  runCheckFonts(*fonts, "DejaVu Serif",
                {"Weekly sync", "", "बैठक नोट्स", "One", "Two", "Three", "Four", "Five क", "A very long title that goes on and on past fifty-two characters क"});
  const std::string out = capture.out();
  EXPECT_TRUE(out.starts_with("--- check-fonts (v3 reskin) ---\nbundled ttf (1): DejaVuSerif.ttf\n"
                              "family 'DejaVu Serif' registered: YES\n  weight regular   → DejaVuSerif  ✓\n"))
      << out;
  EXPECT_NE(out.find("  latin + typographic  ✓\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  document titles      ⚠︎ 3+ title(s) outside DejaVu Serif — script(s): Devanagari\n"
                     "      → बैठक नोट्स\n      → Five क\n"
                     "      → A very long title that goes on and on past fifty-two\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  fallback engaged     ✓\n"), std::string::npos) << out;
  EXPECT_EQ(capture.err(), "");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tessary::headless
