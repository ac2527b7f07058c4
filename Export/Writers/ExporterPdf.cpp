// PDF export: markdown lines become styled paragraphs (headings, code blocks,
// body text) laid out with Pango on US Letter pages through cairo, which needs
// no display.
#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Text/Utf8Icu.h"
#include "Export/Writers/Exporter.h"

namespace tessary {
namespace {

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kFrameX = 48;
constexpr double kFrameY = 48;
constexpr double kFrameWidth = 516;
constexpr double kFrameHeight = 696;
constexpr double kParagraphSpacingAfter = 4.4;
constexpr double kBodySize = 11;
constexpr double kCodeSize = 10;

enum class Style { body, code, heading };

struct Paragraph {
  std::string text;
  Style style = Style::body;
  int level = 0;  // headings only
};

double headingSize(int level) {
  return kBodySize * std::max(1.9 - 0.18 * level, 1.0);
}

// Leading "#"s followed by a space make a heading of that many levels (1 to 6).
int headingLevel(std::string_view line) {
  const std::size_t hashes = line.find_first_not_of('#');
  if (hashes == 0 || hashes == std::string_view::npos || hashes > 6 || line[hashes] != ' ') return 0;
  return static_cast<int>(hashes);
}

std::string_view trimmingSpacesAndTabs(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::vector<Paragraph> styledParagraphs(std::string_view markdown) {
  std::vector<Paragraph> paragraphs;
  bool inCode = false;
  std::size_t start = 0;
  while (start <= markdown.size()) {
    std::size_t end = markdown.find('\n', start);
    if (end == std::string_view::npos) end = markdown.size();
    std::string_view line = markdown.substr(start, end - start);
    start = end + 1;
    // A CRLF file's carriage returns would otherwise start extra paragraphs.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view trimmed = trimmingSpacesAndTabs(line);
    if (trimmed.starts_with("```")) {
      inCode = !inCode;
    } else if (inCode) {
      paragraphs.push_back({std::string(line), Style::code});
    } else if (trimmed == "---") {
      // Horizontal rules are dropped.
    } else if (const int level = headingLevel(line); level > 0) {
      paragraphs.push_back(
          {std::string(trimmingSpacesAndTabs(line.substr(level + 1))), Style::heading, level});
    } else {
      paragraphs.push_back({std::string(line), Style::body});
    }
    if (end == markdown.size()) break;
  }
  if (paragraphs.empty()) paragraphs.push_back({" ", Style::body});
  return paragraphs;
}

// Pango needs valid UTF-8 without NULs: replace anything else by U+FFFD.
std::string validUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  icu::UnicodeString unicode = text::detail::toUnicode(text);
  unicode.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0)),
                         icu::UnicodeString(static_cast<UChar32>(0xFFFD)));
  return text::detail::toUtf8(unicode);
}

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
void unrefObject(void* object) {
  g_object_unref(object);
}
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontDescription =
    std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;
using Object = std::unique_ptr<void, Deleter<void, unrefObject>>;

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

FontDescription fontFor(const Paragraph& paragraph) {
  FontDescription font(pango_font_description_new());
  double size = kBodySize;
  switch (paragraph.style) {
    case Style::body:
      pango_font_description_set_family(font.get(), "Sans");
      break;
    case Style::code:
      pango_font_description_set_family(font.get(), "Monospace");
      size = kCodeSize;
      break;
    case Style::heading:
      pango_font_description_set_family(font.get(), "Sans");
      pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
      size = headingSize(paragraph.level);
      break;
  }
  pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
  return font;
}

// Places lines top to bottom in the frame, starting a new page when the next
// line does not fit on the current one.
class PageWriter {
 public:
  explicit PageWriter(cairo_t* cr) : cr_(cr) {}

  void write(PangoLayout* layout) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      const double height = static_cast<double>(logical.height) / PANGO_SCALE;
      const double baseline =
          static_cast<double>(pango_layout_iter_get_baseline(iter) - logical.y) / PANGO_SCALE;
      if (linesOnPage_ > 0 && y_ + height > kFrameY + kFrameHeight) newPage();
      cairo_move_to(cr_, kFrameX + static_cast<double>(logical.x) / PANGO_SCALE, y_ + baseline);
      pango_cairo_show_layout_line(cr_, pango_layout_iter_get_line_readonly(iter));
      y_ += height;
      ++linesOnPage_;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    y_ += kParagraphSpacingAfter;
  }

  void finish() { cairo_show_page(cr_); }

 private:
  void newPage() {
    cairo_show_page(cr_);
    y_ = kFrameY;
    linesOnPage_ = 0;
  }

  cairo_t* cr_;
  double y_ = kFrameY;
  int linesOnPage_ = 0;
};

}  // namespace

std::string Exporter::pdf(std::string_view markdown) const {
  const std::vector<Paragraph> paragraphs = styledParagraphs(markdown);

  std::string bytes;
  Surface surface(cairo_pdf_surface_create_for_stream(appendBytes, &bytes, kPageWidth, kPageHeight));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw TessaryError::unsupported("Exporter.pdf — could not create PDF context");
  Cairo cr(cairo_create(surface.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    throw TessaryError::unsupported("Exporter.pdf — could not create PDF context");
  cairo_set_source_rgb(cr.get(), 0, 0, 0);

  // A font map of our own: the default one is per thread, and exports may run on any.
  Object fontMap(pango_cairo_font_map_new());
  Object context(pango_font_map_create_context(static_cast<PangoFontMap*>(fontMap.get())));
  auto* pangoContext = static_cast<PangoContext*>(context.get());
  pango_cairo_update_context(cr.get(), pangoContext);

  PageWriter pages(cr.get());
  for (const Paragraph& paragraph : paragraphs) {
    Object layoutObject(pango_layout_new(pangoContext));
    auto* layout = static_cast<PangoLayout*>(layoutObject.get());
    const FontDescription font = fontFor(paragraph);
    pango_layout_set_font_description(layout, font.get());
    pango_layout_set_width(layout, static_cast<int>(kFrameWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const std::string text = validUtf8(paragraph.text);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pages.write(layout);
  }
  pages.finish();

  cr.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw TessaryError::unsupported("Exporter.pdf — could not create PDF context");
  return bytes;
}

}  // namespace tessary
