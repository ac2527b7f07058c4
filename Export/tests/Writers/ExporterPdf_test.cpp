#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "Export/Writers/Exporter.h"

namespace tessary {
namespace {

// Reads a PDF back with poppler's command-line tools.
class PdfReadBack : public testing::Test {
 protected:
  struct Reading {
    std::string text;   // pages separated by form feeds
    std::string fonts;  // pdffonts' table
    int pages = 0;
  };

  Reading read(const std::string& bytes) {
    const auto path = folder_ / ("export" + std::to_string(++count_) + ".pdf");
    files::writeFileAtomically(path, bytes);
    Reading reading;
    reading.text = run("pdftotext -enc UTF-8 '" + path.string() + "' -");
    reading.fonts = run("pdffonts '" + path.string() + "'");
    const std::string info = run("pdfinfo '" + path.string() + "'");
    const auto at = info.find("Pages:");
    if (at != std::string::npos) reading.pages = std::stoi(info.substr(at + 6));
    return reading;
  }

 private:
  static std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
      out.append(buffer.data(), n);
    return out;
  }

  files::testing::TemporaryFolder folder_;
  int count_ = 0;
};

TEST_F(PdfReadBack, TextReadsBack) {
  const std::string bytes = Exporter().pdf(
      "# Weekly sync\n\nAnn: we ship **Friday**.\n---\n- Café au lait ☕\n```swift\nlet x = 1\n```\nThe end");
  ASSERT_TRUE(bytes.starts_with("%PDF-"));
  const Reading reading = read(bytes);
  EXPECT_EQ(reading.pages, 1);
  EXPECT_NE(reading.text.find("Weekly sync"), std::string::npos);
  EXPECT_NE(reading.text.find("Ann: we ship **Friday**."), std::string::npos);
  EXPECT_NE(reading.text.find("- Café au lait ☕"), std::string::npos);
  EXPECT_NE(reading.text.find("let x = 1"), std::string::npos);
  EXPECT_NE(reading.text.find("The end"), std::string::npos);
  EXPECT_EQ(reading.text.find("---"), std::string::npos);
  EXPECT_EQ(reading.text.find("```"), std::string::npos);
  EXPECT_EQ(reading.text.find("swift"), std::string::npos);
  EXPECT_EQ(reading.text.find("# Weekly"), std::string::npos);
}

TEST_F(PdfReadBack, LinesChooseTheirFont) {
  const struct {
    const char* markdown;
    const char* shown;
    const char* font;  // a font name fragment only this style uses
  } cases[] = {
      {"### Heading", "Heading", "Bold"},
      {"####### word", "####### word", "Sans"},
      {"#word", "#word", "Sans"},
      {"```python\nprint(1)", "print(1)", "Mono"},  // an unclosed fence keeps the code font
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markdown);
    const Reading reading = read(Exporter().pdf(c.markdown));
    EXPECT_NE(reading.text.find(c.shown), std::string::npos) << reading.text;
    EXPECT_NE(reading.fonts.find(c.font), std::string::npos) << reading.fonts;
    for (const char* other : {"Bold", "Mono"}) {
      if (std::string(other) == c.font) continue;
      EXPECT_EQ(reading.fonts.find(other), std::string::npos) << reading.fonts;
    }
  }
}

TEST_F(PdfReadBack, EmptyMarkdownIsOnePage) {
  for (const char* markdown : {"", "```\n```", "---"})
    EXPECT_EQ(read(Exporter().pdf(markdown)).pages, 1) << markdown;
}

TEST_F(PdfReadBack, LongDocumentsContinueOnMorePages) {
  std::string markdown;
  for (int line = 1; line <= 300; ++line) markdown += "Line number " + std::to_string(line) + "\n";
  const Reading reading = read(Exporter().pdf(markdown));
  EXPECT_GE(reading.pages, 5);
  EXPECT_LE(reading.pages, 8);
  for (int line : {1, 150, 300})
    EXPECT_NE(reading.text.find("Line number " + std::to_string(line) + "\n"), std::string::npos);
  // No line is lost or printed twice at a page break.
  std::size_t found = 0;
  for (std::size_t at = reading.text.find("Line number "); at != std::string::npos;
       at = reading.text.find("Line number ", at + 1))
    ++found;
  EXPECT_EQ(found, 300u);
}

TEST_F(PdfReadBack, LongLinesWrapInsideTheFrame) {
  std::string words;
  for (int k = 0; k < 200; ++k) words += "word" + std::to_string(k) + " ";
  const Reading reading = read(Exporter().pdf(words + "\n" + std::string(400, 'x')));
  EXPECT_EQ(reading.pages, 1);
  EXPECT_NE(reading.text.find("word0"), std::string::npos);
  EXPECT_NE(reading.text.find("word199"), std::string::npos);
}

TEST_F(PdfReadBack, InvalidUtf8IsReplacedNotFatal) {
  const Reading reading = read(Exporter().pdf(std::string("bad \xFF byte and a \0 nul", 22)));
  EXPECT_NE(reading.text.find("byte and a"), std::string::npos);
}

}  // namespace
}  // namespace tessary
