#include "App/DiagnosticCommands/Verbs/CheckFontsVerb.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <set>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "Core/Text/Text.h"

namespace tessary::headless {
namespace {

constexpr const char* kLatinSample = "The quick brown fox — “curly” ‘quotes’ … 0123456789 £€$";

std::vector<char32_t> scalars(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

bool visible(char32_t c) { return c >= 32 && !text::isWhitespaceOrNewline(c); }

bool rendersWithRealGlyphs(FontQueries& fonts, std::string_view text) {
  for (const char32_t c : scalars(text))
    if (visible(c) && !fonts.hasGlyph(c)) return false;
  return true;
}

std::string padded(std::string text, std::size_t width) {
  const std::size_t length = text::graphemeCount(text);
  if (length < width) text.append(width - length, ' ');
  return text;
}

class Fontconfig final : public FontQueries {
 public:
  Fontconfig(const std::filesystem::path& folder, std::string family) : family_(std::move(family)), folder_(folder) {
    config_ = FcInitLoadConfigAndFonts();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (text::lowercased(it->path().extension().string()) != ".ttf") continue;
      files_.push_back(it->path().filename().string());
      FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(it->path().c_str()));
    }
    std::sort(files_.begin(), files_.end());
    FT_Init_FreeType(&library_);
    if (const auto file = fileOf(family_, std::nullopt); file && familyRegistered())
      FT_New_Face(library_, file->c_str(), 0, &face_);
  }
  ~Fontconfig() override {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
    if (config_) FcConfigDestroy(config_);
  }

  std::vector<std::string> bundledFiles() override { return files_; }

  bool familyRegistered() override {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(config_, pattern, objects);
    bool found = false;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
      FcChar8* name = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (family_ == reinterpret_cast<const char*>(name)) found = true;
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
  }

  std::optional<std::string> faceForWeight(int weight) override {
    return matched(family_, weight, [](FcPattern* font) { return string(font, FC_POSTSCRIPT_NAME); });
  }

  std::optional<std::vector<std::pair<std::string, int>>> members() override {
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family_.c_str(), nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_STYLE, FC_WEIGHT, nullptr);
    FcFontSet* set = FcFontList(config_, pattern, objects);
    std::optional<std::vector<std::pair<std::string, int>>> list;
    if (set && set->nfont > 0) {
      list.emplace();
      for (int i = 0; i < set->nfont; ++i) {
        int weight = 0;
        FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
        list->emplace_back(string(set->fonts[i], FC_STYLE).value_or(""), weight);
      }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return list;
  }

  std::pair<std::string, std::string> resolveFace(const std::string& faceName) override {
    // A face name is tried as a PostScript name first, then as a family, as a toolkit would.
    FcPattern* pattern = FcPatternBuild(nullptr, FC_POSTSCRIPT_NAME, FcTypeString, faceName.c_str(), nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* set = FcFontList(config_, pattern, objects);
    std::pair<std::string, std::string> result;
    if (set && set->nfont > 0) {
      result = {string(set->fonts[0], FC_FAMILY).value_or(""), string(set->fonts[0], FC_POSTSCRIPT_NAME).value_or("")};
    } else {
      result = matched(faceName, std::nullopt, [](FcPattern* font) {
                 return std::optional(std::pair{string(font, FC_FAMILY).value_or(""), string(font, FC_POSTSCRIPT_NAME).value_or("")});
               }).value_or(std::pair<std::string, std::string>{});
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return result;
  }

  bool hasGlyph(char32_t scalar) override { return face_ && FT_Get_Char_Index(face_, scalar) != 0; }

  std::optional<bool> displayCharacterSetHas(char32_t scalar) override {
    if (!familyRegistered()) return std::nullopt;
    return matched(family_, std::nullopt, [scalar](FcPattern* font) -> std::optional<bool> {
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return std::nullopt;
      return FcCharSetHasChar(charset, scalar) == FcTrue;
    });
  }

 private:
  static std::optional<std::string> string(FcPattern* font, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, 0, &value) != FcResultMatch) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value));
  }

  template <class Read>
  auto matched(const std::string& family, std::optional<int> weight, Read read) -> decltype(read(nullptr)) {
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.c_str(), nullptr);
    if (weight) FcPatternAddInteger(pattern, FC_WEIGHT, *weight);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* font = FcFontMatch(config_, pattern, &result);
    decltype(read(nullptr)) value{};
    if (font) {
      value = read(font);
      FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return value;
  }

  std::optional<std::string> fileOf(const std::string& family, std::optional<int> weight) {
    return matched(family, weight, [](FcPattern* font) { return string(font, FC_FILE); });
  }

  std::string family_;
  std::filesystem::path folder_;
  std::vector<std::string> files_;
  FcConfig* config_ = nullptr;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace

std::unique_ptr<FontQueries> fontconfigQueries(const std::filesystem::path& bundledFolder, const std::string& family) {
  return std::make_unique<Fontconfig>(bundledFolder, family);
}

std::string scriptBucketName(char32_t c) {
  if (c >= 0x0900 && c <= 0x097F) return "Devanagari";
  if (c >= 0x0400 && c <= 0x04FF) return "Cyrillic";
  if (c >= 0x0600 && c <= 0x06FF) return "Arabic";
  if (c >= 0x4E00 && c <= 0x9FFF) return "CJK";
  if (c >= 0x0980 && c <= 0x09FF) return "Bengali";
  if (c >= 0x0A00 && c <= 0x0A7F) return "Gurmukhi";
  if (c >= 0x0B80 && c <= 0x0BFF) return "Tamil";
  if (c >= 0x0C00 && c <= 0x0C7F) return "Telugu";
  if ((c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF)) return "emoji/symbols";
  return formatted("U+%04X block", {static_cast<std::int64_t>(c)});
}

void runCheckFonts(FontQueries& fonts, const std::string& family, const std::vector<std::string>& titles) {
  writeOut("--- check-fonts (v3 reskin) ---\n");
  const auto files = fonts.bundledFiles();
  std::string names;
  for (const auto& file : files) names += (names.empty() ? "" : ", ") + file;
  writeOut("bundled ttf (" + std::to_string(files.size()) + "): " + names + "\n");
  const bool registered = fonts.familyRegistered();
  writeOut("family '" + family + "' registered: " + (registered ? "YES" : "NO") + "\n");

  bool weightsGood = true;
  const std::pair<const char*, int> weights[] = {
      {"regular", FC_WEIGHT_REGULAR}, {"medium", FC_WEIGHT_MEDIUM}, {"semibold", FC_WEIGHT_SEMIBOLD}, {"bold", FC_WEIGHT_BOLD}};
  const std::string prefix = text::lowercased(family);
  for (const auto& [word, weight] : weights) {
    const auto face = fonts.faceForWeight(weight);
    std::string compact = prefix;
    compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
    const bool good = face && (text::lowercased(*face).starts_with(prefix) || text::lowercased(*face).starts_with(compact));
    weightsGood = weightsGood && good;
    writeOut("  weight " + padded(word, 9) + " → " + face.value_or("nil") + "  " + (good ? "✓" : "✗ (fell back!)") + "\n");
  }
  if (const auto members = fonts.members()) {
    std::string entries;
    for (const auto& [style, weight] : *members)
      entries += (entries.empty() ? "" : ", ") + style + " (w" + std::to_string(weight) + ")";
    writeOut("family members: " + std::to_string(members->size()) + " — " + entries + "\n");
  }

  writeOut("\nQt font resolution:\n");
  bool facesResolve = true;
  for (const std::string faceName : {family, family + "-Regular", family + "-Medium", family + "-SemiBold", family + "-Bold"}) {
    const auto [resolvedFamily, postscript] = fonts.resolveFace(faceName);
    const bool resolves = resolvedFamily == family;
    facesResolve = facesResolve && resolves;
    writeOut("  " + padded(faceName, 22) + " → " + postscript + "  " +
             (resolves ? "✓" : "✗ SUBSTITUTED (font not registered)") + "\n");
  }

  writeOut("\nrendered glyph coverage:\n");
  const bool latin = rendersWithRealGlyphs(fonts, kLatinSample);
  writeOut(std::string("  latin + typographic  ") + (latin ? "✓" : "✗ MISSING GLYPHS") + "\n");

  std::vector<std::string> outside;
  std::set<std::string> buckets;
  for (const auto& title : titles) {
    if (title.empty() || rendersWithRealGlyphs(fonts, title)) continue;
    if (outside.size() <= 4) outside.push_back(title);
    for (const char32_t c : scalars(title))
      if (visible(c) && !fonts.hasGlyph(c)) buckets.insert(scriptBucketName(c));
  }
  if (outside.empty()) {
    writeOut("  document titles      ✓ all render in " + family + "\n");
  } else {
    std::string joined;
    for (const auto& bucket : buckets) joined += (joined.empty() ? "" : ", ") + bucket;
    writeOut("  document titles      ⚠︎ " + std::to_string(outside.size()) + "+ title(s) outside " + family +
             " — script(s): " + joined + "\n");
    for (const auto& title : outside) writeOut("      → " + text::graphemePrefix(title, 52) + "\n");
    writeOut("    these fall back to the system serif (the display font's fallback)\n");
  }
  // Each title the glyph check puts outside must miss a scalar in the display character set too.
  const bool fallback = std::all_of(outside.begin(), outside.end(), [&](const std::string& title) {
    bool lacks = false;
    for (const char32_t c : scalars(title)) {
      if (!visible(c)) continue;
      const auto has = fonts.displayCharacterSetHas(c);
      if (!has) return true;  // no character set: the title is not tested
      if (!*has) lacks = true;
    }
    return lacks;
  });
  writeOut(std::string("  fallback engaged     ") + (fallback ? "✓" : "✗ canDisplay disagrees with fontconfig") + "\n");
  writeOut(registered && weightsGood && facesResolve && latin && fallback
               ? "\n✓ PASS — " + family + " is bundled, registered, resolves, and renders real glyphs; anything it "
                                          "cannot render falls back visibly.\n"
               : std::string("\n✗ FAIL — see ✗ above.\n"));
}

}  // namespace tessary::headless
