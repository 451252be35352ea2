#include "zkt/printout_pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>

#include "runtime/cp437.h"
#include "runtime/port.h"
#include "zkt/cli.h"

namespace zkt {

const bool kCanRenderPdf = true;

namespace {

// DejaVu Sans Mono, where fonts-dejavu-core puts it (another system's build
// names its place in TITLELIST_PDF_FONT).
constexpr char kPrintoutFontFile[] = TITLELIST_PDF_FONT;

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

// Called by cairo, which is C: no exception may pass through it.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// cairo reports running out of memory as a status.
void CheckMemory(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
}

CairoPtr<cairo_scaled_font_t> ScaledFont(cairo_font_face_t* face, double width, double height,
                                         cairo_font_options_t* options) {
  cairo_matrix_t font_matrix, identity;
  cairo_matrix_init_scale(&font_matrix, width, height);
  cairo_matrix_init_identity(&identity);
  CairoPtr<cairo_scaled_font_t> font(
      cairo_scaled_font_create(face, &font_matrix, &identity, options));
  CheckMemory(cairo_scaled_font_status(font.get()));
  return font;
}

// The font, read from its file by FreeType. Font matching (fontconfig) is
// left out on purpose: the font is always the same file, and the matcher's
// loading of its configuration spins for ever or crashes when memory runs
// out in the middle of it.
struct FreetypeDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using FreetypePtr = std::unique_ptr<FT_LibraryRec_, FreetypeDone>;
const cairo_user_data_key_t kFreetypeFace{};

void FreetypeFails(FT_Error error, const std::string& doing) {
  if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  if (error != 0) {
    throw DataError("cannot " + doing + " the font " + kPrintoutFontFile + " (FreeType error " +
                    std::to_string(error) + ")");
  }
}

// A cairo face of the font, read with the library that `freetype` is given
// here; the FreeType face lives as long as the cairo face does.
CairoPtr<cairo_font_face_t> LoadFont(FreetypePtr& freetype, FT_Face& ft_face) {
  if (int error = runtime::CheckReadable(kPrintoutFontFile); error != 0) {
    throw DataError(std::string("cannot read the font ") + kPrintoutFontFile + ": " +
                    std::strerror(error) + " (install fonts-dejavu-core)");
  }
  FT_Library library = nullptr;
  FreetypeFails(FT_Init_FreeType(&library), "load");
  freetype.reset(library);
  FreetypeFails(FT_New_Face(library, kPrintoutFontFile, 0, &ft_face), "open");
  CairoPtr<cairo_font_face_t> face(cairo_ft_font_face_create_for_ft_face(ft_face, 0));
  cairo_status_t status = cairo_font_face_set_user_data(
      face.get(), &kFreetypeFace, ft_face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
  if (status != CAIRO_STATUS_SUCCESS) {
    face.reset();
    FT_Done_Face(ft_face);
    CheckMemory(status);
    throw DataError(std::string("cannot use the font: ") + cairo_status_to_string(status));
  }
  return face;
}

// cairo makes every page a transparency group (a /Group entry in the page
// object), whatever is drawn on it; nothing here is transparent, the glyphs
// are opaque black. A print queue that fits a page to its paper places it
// as a form, which takes the group along, and its conversion to level-2
// PostScript, which has no transparency, then paints every such page as a
// bitmap: no text, megabytes a page. The entry is overwritten with spaces,
// so that every object stays at the offset the cross-reference table gives.
// Page objects are plain dictionaries in a PDF 1.4 of cairo's; the streams
// are compressed.
void DropPageGroups(std::string& pdf) {
  constexpr std::string_view kGroup = "/Group <<";
  // Whether the object around `at` is a page's: its dictionary, up to `at`,
  // says /Type /Page, and no stream has begun.
  auto in_page_object = [&](size_t at) {
    const size_t object = pdf.rfind(" 0 obj", at);
    if (object == std::string::npos) return false;
    const std::string_view head = std::string_view(pdf).substr(object, at - object);
    const size_t type = head.find("/Type /Page");
    return type != std::string_view::npos && head.substr(type + 11, 1) != "s" &&
           head.find("stream") == std::string_view::npos;
  };
  for (size_t at = pdf.find(kGroup); at != std::string::npos; at = pdf.find(kGroup, at + 1)) {
    const size_t end = pdf.find(">>", at);
    if (end == std::string::npos || !in_page_object(at)) continue;
    for (size_t i = at; i < end + 2; ++i) {
      if (pdf[i] != '\n') pdf[i] = ' ';
    }
  }
}

std::string Render(const std::vector<PrintedPage>& pages, FreetypePtr& freetype) {
  std::string pdf;
  CairoPtr<cairo_surface_t> surface(
      cairo_pdf_surface_create_for_stream(AppendToString, &pdf, kPageWidth, kPageHeight));
  // PDF 1.4 keeps every object readable on its own, for any reader.
  cairo_pdf_surface_restrict_to_version(surface.get(), CAIRO_PDF_VERSION_1_4);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "zkt pdf");
  CairoPtr<cairo_t> cr(cairo_create(surface.get()));

  FT_Face ft_face = nullptr;
  CairoPtr<cairo_font_face_t> face = LoadFont(freetype, ft_face);
  CairoPtr<cairo_font_options_t> options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);

  // Widths that make one character's advance equal to the pitch.
  CairoPtr<cairo_scaled_font_t> unit = ScaledFont(face.get(), 1, 1, options.get());
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(unit.get(), "M", &extents);
  CheckMemory(cairo_scaled_font_status(unit.get()));
  if (cairo_scaled_font_status(unit.get()) != CAIRO_STATUS_SUCCESS || extents.x_advance <= 0) {
    throw DataError(std::string("cannot use the font ") + kPrintoutFontFile);
  }
  CairoPtr<cairo_scaled_font_t> fonts[2] = {
      ScaledFont(face.get(), kPicaPitch / extents.x_advance, kFontHeight, options.get()),
      ScaledFont(face.get(), kCondensedPitch / extents.x_advance, kFontHeight, options.get())};
  cairo_font_extents_t font_extents;
  cairo_scaled_font_extents(fonts[0].get(), &font_extents);
  const double baseline = kTopMargin + (kLinePitch - font_extents.height) / 2 + font_extents.ascent;

  // Every character of code page 437, box drawing and all, has a glyph, or
  // the file is not the font it should be.
  std::map<char32_t, unsigned long> glyph_of;
  for (int b = 0; b < 256; ++b) {
    char32_t ch = runtime::Cp437Glyph(static_cast<uint8_t>(b));
    unsigned long index = FT_Get_Char_Index(ft_face, ch);
    if (index == 0 && ch != U' ') {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(ch));
      throw DataError(std::string("the font ") + kPrintoutFontFile + " lacks U+" + code +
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
  CheckMemory(cairo_surface_status(surface.get()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw DataError(std::string("cannot make the PDF: ") +
                    cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  DropPageGroups(pdf);
  return pdf;
}

}  // namespace

std::string RenderPrintoutPdf(const std::vector<PrintedPage>& pages) {
  // FreeType is this rendering's own: the library is made when the font is
  // read, and goes when the rendering ends, after every cairo object of it.
  FreetypePtr freetype;
  std::string pdf = Render(pages, freetype);
  // cairo keeps its font caches until the process ends, and with them the
  // font's face, which must go before the library does; giving them back
  // also keeps leak checkers quiet about memory that is ours. Only after a
  // whole rendering: after a failure cairo may still hold objects of its
  // own, and the reset would trip over them. Its caches then keep the face
  // that goes with the library, unused, as nothing is drawn after a failure.
  cairo_debug_reset_static_data();
  return pdf;
}

}  // namespace zkt
