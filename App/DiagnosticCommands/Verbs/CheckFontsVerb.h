// "--check-fonts": the display family's files, registration, weights and face
// names as the interface asks for them, the glyphs of a sample and of the
// library's titles, and whether the fallback engages where the family has no
// glyph. Fonts come from fontconfig with FreeType's glyph tables, headless.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary::headless {

// The questions the check asks of the fonts, for one family.
class FontQueries {
 public:
  virtual ~FontQueries() = default;
  // The ".ttf" file names of the bundled fonts folder.
  virtual std::vector<std::string> bundledFiles() = 0;
  virtual bool familyRegistered() = 0;
  // The PostScript name of the face found for the family at a weight (fontconfig
  // weight), none when nothing came back.
  virtual std::optional<std::string> faceForWeight(int weight) = 0;
  // Each member's style and weight; none when the family is not listed.
  virtual std::optional<std::vector<std::pair<std::string, int>>> members() = 0;
  // The family and PostScript name of the font a face name gives.
  virtual std::pair<std::string, std::string> resolveFace(const std::string& faceName) = 0;
  // Whether the family's font maps the scalar to a real glyph.
  virtual bool hasGlyph(char32_t scalar) = 0;
  // Whether the display font's character set holds the scalar; none when the
  // display font is not the family.
  virtual std::optional<bool> displayCharacterSetHas(char32_t scalar) = 0;
};

// Fontconfig over the system's fonts and the bundled folder's files.
std::unique_ptr<FontQueries> fontconfigQueries(const std::filesystem::path& bundledFolder, const std::string& family);

// `titles`: the library's document titles, manual overrides applied.
void runCheckFonts(FontQueries& fonts, const std::string& family, const std::vector<std::string>& titles);

// "Devanagari", "CJK", … or "U+0E01 block".
std::string scriptBucketName(char32_t scalar);

}  // namespace tessary::headless
