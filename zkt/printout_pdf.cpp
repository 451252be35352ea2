#include "zkt/printout_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <map>
#include <memory>

#include "runtime/cp437.h"
#include "zkt/cli.h"

namespace zkt {
namespace {

// Characters are as tall as a 10-point font; only their width follows the
// pitch, as the printer's condensed characters are narrower, not smaller.
constexpr double kFontHeight = 10;

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
  void operator()(cairo_scaled_font_t* f) const { cairo_scaled_font_destroy(f); }
  void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};
template <typename T>
using CairoPtr = std::unique_ptr<T, CairoDeleter>;

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

CairoPtr<cairo_scaled_font_t> ScaledFont(cairo_font_face_t* face, double width, double height,
                                         cairo_font_options_t* options) {
  cairo_matrix_t font_matrix, identity;
  cairo_matrix_init_scale(&font_matrix, width, height);
  cairo_matrix_init_identity(&identity);
  return CairoPtr<cairo_scaled_font_t>(
      cairo_scaled_font_create(face, &font_matrix, &identity, options));
}

// The font's glyph for `ch`, or 0 (the font's "missing" glyph).
unsigned long GlyphIndex(cairo_scaled_font_t* font, char32_t ch) {
  std::string utf8;
  runtime::AppendUtf8(utf8, ch);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  unsigned long index = 0;
  if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       &glyphs, &count, nullptr, nullptr,
                                       nullptr) == CAIRO_STATUS_SUCCESS &&
      count == 1) {
    index = glyphs[0].index;
  }
  cairo_glyph_free(glyphs);
  return index;
}

std::string Render(const std::vector<PrintedPage>& pages) {
  std::string pdf;
  CairoPtr<cairo_surface_t> surface(
      cairo_pdf_surface_create_for_stream(AppendToString, &pdf, kPageWidth, kPageHeight));
  // PDF 1.4 keeps every object readable on its own, for any reader.
  cairo_pdf_surface_restrict_to_version(surface.get(), CAIRO_PDF_VERSION_1_4);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "zkt pdf");
  CairoPtr<cairo_t> cr(cairo_create(surface.get()));

  CairoPtr<cairo_font_face_t> face(
      cairo_toy_font_face_create(kPrintoutFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL));
  CairoPtr<cairo_font_options_t> options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);

  // Widths that make one character's advance equal to the pitch.
  CairoPtr<cairo_scaled_font_t> unit = ScaledFont(face.get(), 1, 1, options.get());
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(unit.get(), "M", &extents);
  if (cairo_scaled_font_status(unit.get()) != CAIRO_STATUS_SUCCESS || extents.x_advance <= 0) {
    throw DataError(std::string("cannot load the font ") + kPrintoutFont);
  }
  CairoPtr<cairo_scaled_font_t> fonts[2] = {
      ScaledFont(face.get(), kPicaPitch / extents.x_advance, kFontHeight, options.get()),
      ScaledFont(face.get(), kCondensedPitch / extents.x_advance, kFontHeight, options.get())};
  cairo_font_extents_t font_extents;
  cairo_scaled_font_extents(fonts[0].get(), &font_extents);
  const double baseline = kTopMargin + (kLinePitch - font_extents.height) / 2 + font_extents.ascent;

  // A font without box drawing or the other PC characters is not the one
  // asked for: fontconfig gave a stand-in.
  std::map<char32_t, unsigned long> glyph_of;
  for (int b = 0; b < 256; ++b) {
    char32_t ch = runtime::Cp437Glyph(static_cast<uint8_t>(b));
    unsigned long index = GlyphIndex(unit.get(), ch);
    if (index == 0 && ch != U' ') {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(ch));
      throw DataError(std::string("the font ") + kPrintoutFont + " is missing or lacks U+" + code +
                      " (install fonts-dejavu-core)");
    }
    glyph_of[ch] = index;
  }

  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  for (const PrintedPage& page : pages) {
    for (int condensed = 0; condensed < 2; ++condensed) {
      std::vector<cairo_glyph_t> glyphs;
      for (const PlacedChar& c : page.chars) {
        if (c.condensed != (condensed == 1)) continue;
        glyphs.push_back({glyph_of[c.ch], kSideMargin + c.x, baseline + c.line * kLinePitch});
      }
      if (glyphs.empty()) continue;
      cairo_set_scaled_font(cr.get(), fonts[condensed].get());
      cairo_show_glyphs(cr.get(), glyphs.data(), static_cast<int>(glyphs.size()));
    }
    cairo_show_page(cr.get());
  }
  cr.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw DataError(std::string("cannot make the PDF: ") +
                    cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  return pdf;
}

}  // namespace

std::string RenderPrintoutPdf(const std::vector<PrintedPage>& pages) {
  struct ReleaseFontCaches {
    // cairo and fontconfig keep their font caches until the process ends;
    // giving them back keeps leak checkers quiet about memory that is ours.
    ~ReleaseFontCaches() {
      cairo_debug_reset_static_data();
      FcFini();
    }
  } release;
  return Render(pages);
}

}  // namespace zkt
