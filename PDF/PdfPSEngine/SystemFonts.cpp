// Fonts a document names but does not embed, served from the installed
// fonts through fontconfig: the family asked for or one fontconfig binds
// strongly to it (its metric aliases), never a mere look-alike (the library's own
// substitutes are better than a wrong face). Also the serif class a face's
// OS/2 table gives.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <mupdf/fitz.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFontConfig.h"
#include "PdfFontServices.h"
#include "vkstatus.h"

namespace system_fonts_detail {

constexpr size_t kMaxNameLength = 256;

struct FontRequest {
  std::string family;
  bool bold;
  bool italic;
  // A standard symbolic name: its codes mean glyphs only through a face's
  // built-in encoding, which OpenType and TrueType copies do not carry
  // (the text fell on .notdef and was lost).
  bool builtinEncoding = false;
};

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// "ABCDEF+Arial,BoldItalic", "TimesNewRomanPS-BoldMT", "Helvetica-Bold" and
// the like: the family with spaces, and the style the suffix names.
FontRequest ParseName(const char* name, int bold, int italic) {
  FontRequest r{std::string(), bold != 0, italic != 0};
  std::string s(name, strnlen(name, kMaxNameLength));
  const size_t plus = s.find('+');
  if (plus == 6) s.erase(0, 7);
  r.builtinEncoding = s == "Symbol" || s == "ZapfDingbats" || s == "Dingbats";
  std::string style;
  const size_t cut = s.find_first_of(",-");
  if (cut != std::string::npos) {
    style = s.substr(cut + 1);
    s.erase(cut);
  }
  for (const char* tail : {"PSMT", "MT", "PS"})
    if (EndsWith(s, tail) && s.size() > strlen(tail)) s.erase(s.size() - strlen(tail));
  if (style.find("Bold") != std::string::npos || style.find("Black") != std::string::npos) r.bold = true;
  if (style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos) r.italic = true;
  // Camel case as family words: "TimesNewRoman" is "Times New Roman".
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    if (i > 0 && isupper(ch) && islower(static_cast<unsigned char>(s[i - 1]))) r.family += ' ';
    r.family += s[i];
  }
  return r;
}

bool IsGenericFamily(const char* family) {
  static const char* const kGeneric[] = {"sans-serif", "serif", "monospace", "sans", "mono", "system-ui",
                                         "cursive", "fantasy", "emoji", "math"};
  for (const char* g : kGeneric)
    if (strcasecmp(family, g) == 0) return true;
  return false;
}

// The installed file for the family or a family fontconfig puts in its
// place before any generic family; false when there is none.
bool MatchFile(const FontRequest& r, std::string* file, int* index) {
  FcConfig* config = v_pdf_font_config();
  if (r.family.empty() || !config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(r.family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, r.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (r.builtinEncoding) FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("Type 1"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  // The family and those bound to it strongly (the metric aliases); the
  // weakly bound ones are only look-alikes.
  std::vector<std::string> accepted;
  FcValue family;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &family, &binding) == FcResultMatch; ++i) {
    if (family.type != FcTypeString) continue;
    const char* text = reinterpret_cast<const char*>(family.u.s);
    if (IsGenericFamily(text)) break;
    if (binding != FcValueBindingWeak) accepted.emplace_back(text);
  }
  FcChar8* value = nullptr;
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  bool found = false;
  if (match) {
    for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
      for (const std::string& a : accepted)
        if (strcasecmp(a.c_str(), reinterpret_cast<const char*>(value)) == 0) found = true;
    FcChar8* format = nullptr;
    if (found && r.builtinEncoding &&
        (FcPatternGetString(match, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
         strcmp(reinterpret_cast<const char*>(format), "Type 1") != 0))
      found = false;  // the library's own copy serves
    FcChar8* path = nullptr;
    if (found && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      *file = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    } else {
      found = false;
    }
    FcPatternDestroy(match);
  }
  return found;
}

}  // namespace system_fonts_detail

// Private, because the default configuration may be shared and cannot be
// released cleanly.
FcConfig* v_pdf_font_config() {
  static FcConfig* config = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    if (c) std::atexit([] { FcConfigDestroy(v_pdf_font_config()); });
    return c;
  }();
  return config;
}

fz_font* engine_load_system_font(fz_context* ctx, const char* name, int bold, int italic, int) {
  using namespace system_fonts_detail;
  if (!ctx || !name || !*name) return nullptr;
  std::string file;
  int index = 0;
  bool found = false;
  try {
    found = MatchFile(ParseName(name, bold, italic), &file, &index);
  } catch (...) {
    found = false;  // out of memory: the library's substitute serves
  }
  if (!found) return nullptr;
  fz_font* font = nullptr;
  fz_var(font);
  fz_try(ctx) { font = fz_new_font_from_file(ctx, name, file.c_str(), index, 1); }
  fz_catch(ctx) {
    fz_warn(ctx, "cannot load system font '%s' from '%s'", name, file.c_str());
    font = nullptr;
  }
  return font;
}

fz_font* engine_load_system_cjk_font(fz_context*, const char*, int, int) { return nullptr; }

fz_font* engine_load_system_fallback_font(fz_context*, int, int, int, int, int) { return nullptr; }

int v_pdf_install_system_fonts(fz_context* ctx) {
  if (!ctx) return VK_ERR_INVALID_PARAMETER;
  if (!v_pdf_font_services(ctx)) {
    // A context of the library's own: the loaders without an engine.
    fz_install_load_system_font_funcs(ctx, engine_load_system_font, engine_load_system_cjk_font,
                                      engine_load_system_fallback_font);
    return 1;
  }
  return v_pdf_install_load_system_font_funcs(ctx, engine_load_system_font, engine_load_system_cjk_font,
                                              engine_load_system_fallback_font);
}

int v_font_serif_class(fz_context* ctx, fz_font* font, int* symbolic, int* script) {
  if (symbolic) *symbolic = 0;
  if (script) *script = 0;
  FT_Face face = font ? static_cast<FT_Face>(fz_font_ft_face(ctx, font)) : nullptr;
  const TT_OS2* os2 = face ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
  if (!os2) return 2;
  const int family = (os2->sFamilyClass >> 8) & 0xFF;
  const int subclass = os2->sFamilyClass & 0xFF;
  if (family == 8) return 0;
  if ((family >= 1 && family <= 5) || family == 7) return 1;
  if (family == 12) {
    if (symbolic) *symbolic = 1;
    return subclass == 6 || subclass == 7 ? 1 : 2;
  }
  if (family == 10 && script) *script = 1;
  return 2;
}
