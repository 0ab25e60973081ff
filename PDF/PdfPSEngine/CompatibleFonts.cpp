// The installed font that best matches a wanted style and covers a
// character: fontconfig's faces covering the character, best first, each
// scored on bold, italic and serif class; a near-perfect score stops early.
#include <fontconfig/fontconfig.h>
#include <mupdf/fitz.h>

#include <cstdlib>
#include <cstring>

#include "PdfAdaptations.h"
#include "PdfFontConfig.h"
#include "PdfFontServices.h"
#include "vkstatus.h"

namespace compatible_fonts_detail {

// Candidates looked at for one character at the most.
constexpr int kMaxCandidates = 64;

}  // namespace compatible_fonts_detail

// Returns 1 to be shown the next face and 2 to stop; other values are errors and also end the
// enumeration. The request holds one font reference, in best.
int compatible_font_found(void* opaque, const char* faceName, const char* path, int faceIndex) {
  using namespace compatible_fonts_detail;
  auto* request = static_cast<VCompatibleFontRequest*>(opaque);
  if (!request || !path) return VK_ERR_NULL_POINTER;
  fz_context* ctx = request->ctx;
  fz_font* font = nullptr;
  fz_var(font);
  fz_try(ctx) { font = fz_new_font_from_file(ctx, faceName, path, faceIndex, 1); }
  fz_catch(ctx) { return v_pdf_status_from_error(ctx); }  // carried, -1, -1905 or -728
  // The low two bits of style carry the serif class, 4 means bold and 8 means italic.
  const int wantSerif = request->style & 3;
  const int serif = v_font_serif_class(ctx, font, nullptr, nullptr);
  int score = 0;
  // The weights rank the traits: a bold match (8) outweighs italic and serif together (4 + 2). A
  // mismatch counts both ways, so a bold face loses points when regular is wanted.
  if ((fz_font_is_bold(ctx, font) != 0) == ((request->style & 4) != 0)) score += 8;
  if ((fz_font_is_italic(ctx, font) != 0) == ((request->style & 8) != 0)) score += 4;
  // A wanted class of 2 accepts any face. A face whose own class is 2 gets one point as a partial
  // match.
  if (wantSerif == 2 || wantSerif == serif)
    score += 2;
  else if (serif == 2)
    score += 1;
  if (score > request->bestScore) {
    fz_drop_font(ctx, request->best);
    request->best = font;
    request->bestScore = score;
    // 13 is 8 + 4 + 1: weight and slant are right and the serif class at least does not
    // contradict. The highest score is 14.
    return score >= 13 ? 2 : 1;
  }
  // Reached by a first face that scores 0, which cannot beat the starting score. It is kept so
  // that a covering face is still returned.
  if (!request->best) {
    request->best = font;
    request->bestScore = score;
    return 1;
  }
  fz_drop_font(ctx, font);  // ties keep the earlier font
  return 1;
}

// Hands covering faces to found until it returns something other than 1, and returns its last
// status. The result is also 1 when no face covers the character, so the caller must check what it
// collected.
int EnumCompatibleFontData(void*, uint32_t codePoint, int bold, int italic, int,
                           int (*found)(void*, const char*, const char*, int), void* request) {
  using namespace compatible_fonts_detail;
  if (!found || codePoint == 0 || codePoint > 0x10FFFF) return VK_ERR_INVALID_PARAMETER;
  FcConfig* config = v_pdf_font_config();
  if (!config) return VK_ERR_NOT_AVAILABLE;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  if (!pattern || !wanted) {
    if (pattern) FcPatternDestroy(pattern);
    if (wanted) FcCharSetDestroy(wanted);
    return VK_ERR_NO_MEMORY;
  }
  FcCharSetAddChar(wanted, codePoint);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // FcFontSort expects a pattern that has been through both substitutions.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  FcCharSetDestroy(wanted);
  int status = 1;
  int tried = 0;
  for (int i = 0; sorted && i < sorted->nfont && tried < kMaxCandidates && status == 1; ++i) {
    FcPattern* face = sorted->fonts[i];
    FcCharSet* covered = nullptr;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    // The character set in the pattern only influences the order, so coverage has to be tested
    // here. Skipped faces do not count towards the limit.
    if (FcPatternGetCharSet(face, FC_CHARSET, 0, &covered) != FcResultMatch || !FcCharSetHasChar(covered, codePoint))
      continue;
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetString(face, FC_FAMILY, 0, &family);
    FcPatternGetInteger(face, FC_INDEX, 0, &index);
    ++tried;
    // Both strings belong to the font set and are valid only until it is destroyed below; found
    // must copy what it wants to keep.
    status = found(request, family ? reinterpret_cast<const char*>(family) : "", reinterpret_cast<const char*>(file),
                   index);
  }
  if (sorted) FcFontSetDestroy(sorted);
  return status;
}

// The caller owns the returned font and must drop it. Null means that no face was found or that an
// error ended the search.
fz_font* load_compatible_font(fz_context* ctx, uint32_t codePoint, int bold, int italic, int serif) {
  using namespace compatible_fonts_detail;
  if (!ctx) return nullptr;
  // Bold with serif class 1 packs to 1 | 4 = 5, the layout compatible_font_found unpacks.
  VCompatibleFontRequest request{ctx, static_cast<uint8_t>((serif & 3) | (bold ? 4 : 0) | (italic ? 8 : 0)), nullptr,
                                0};
  const int status = EnumCompatibleFontData(v_pdf_font_drawing_engine(ctx), codePoint, bold, italic, serif,
                                            compatible_font_found, &request);
  if (status == 1 || status == 2) return request.best;
  // An error may come after a good candidate was stored, so that reference is released here.
  fz_drop_font(ctx, request.best);
  return nullptr;
}
