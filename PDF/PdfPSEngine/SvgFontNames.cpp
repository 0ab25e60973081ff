// Font family names and size factors of the SVG writer, and the page
// conversion that strings the recording, the passes and the writer together.
#include <fontconfig/fontconfig.h>
#include <mupdf/fitz.h>

#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "CompatibleFonts.h"
#include "PdfFontConfig.h"
#include "PdfAdaptations.h"
#include "PdfPageContents.h"
#include "PdfSvg.h"
#include "PdfSvgInternal.h"
#include "vkstatus.h"

namespace svg_font_names_detail {

// Size of every name buffer here: 99 bytes and the terminator. CopyName takes no length, so each
// buffer handed to it, including the callers' mapped and family, must hold at least 100 bytes.
constexpr size_t kNameSize = 100;

struct AliasGroup {
  const char* family;
  // Slots left unset are null, and the search in svg_map_font_name stops at the first null.
  const char* aliases[12];
};

const AliasGroup kAliasGroups[] = {
    {"Courier New", {"CourierNew", "CourierNewPSMT", "Courier"}},
    {"Times New Roman",
     {"TimesNewRomanPSMT", "TimesNewRoman", "TimesNewRomanPS", "Times-Roman", "Times", "Times-Bold", "Times-Italic",
      "Times-BoldItalic", "TimesNewRomanPS-BoldMT", " TimesLTStd-Bold", "TimesLTStd-Roman"}},
    {"Arial Black", {"Arial-Black"}},
    {"Droid Serif", {"The Sans Mono Condensed", "TheSansMonoCondensed-Plain"}},
    {"PT Sans Narrow",
     {"WhitneyCondensed", "WhitneyCondensed-Medium", "WhitneyCondensed-Bold", "WhitneyCondensed-Italic",
      "WhitneyCondensed-BoldItalic"}},
    {"Arial", {"Arial-MT", "Arial-BoldMT", "Arial,Bold"}},
};

// Equal after dropping leading and trailing spaces of both, case kept.
bool SameTrimmed(const char* a, const char* b) {
  while (*a == ' ') ++a;
  while (*b == ' ') ++b;
  size_t na = strlen(a), nb = strlen(b);
  while (na > 0 && a[na - 1] == ' ') --na;
  while (nb > 0 && b[nb - 1] == ' ') --nb;
  return na == nb && memcmp(a, b, na) == 0;
}

// Longer text is cut at 99 bytes and the result is terminated in every case.
void CopyName(char* out, const char* text) {
  size_t n = strlen(text);
  if (n > kNameSize - 1) n = kNameSize - 1;
  memcpy(out, text, n);
  out[n] = 0;
}

// The mapper's answers, kept for the process: asking the font configuration
// costs about a millisecond a name, for every font of every page.
struct MapperAnswer {
  // The mapper's return code, kept with the name so that a cached answer takes the same branch in
  // svg_map_font_name as the first one.
  int rc;
  std::string substitute;
};

// The mapper is called with the lock released, so a slow query does not hold up other threads. Two
// threads may then ask for the same name at once; emplace keeps whichever answer arrives first.
int CachedSubstitute(void* mapper, const char* name, char* out) {
  static std::mutex lock;
  static std::unordered_map<std::string, MapperAnswer> answers;
  try {
    // The mapper's address is part of the key, so two mappers do not see each other's answers.
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(mapper)) + '\n' + name;
    {
      std::lock_guard<std::mutex> hold(lock);
      auto it = answers.find(key);
      if (it != answers.end()) {
        CopyName(out, it->second.substitute.c_str());
        return it->second.rc;
      }
    }
    char substitute[kNameSize] = {0};
    const int rc = FontMapperGetSubstitute(mapper, name, substitute, static_cast<int>(kNameSize));
    std::lock_guard<std::mutex> hold(lock);
    // Once 4096 answers are stored, new ones are still returned but no longer kept.
    if (answers.size() < 4096) answers.emplace(key, MapperAnswer{rc, substitute});
    CopyName(out, substitute);
    return rc;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

struct InstalledFace {
  bool found = false;
  std::string family;
  int bold = 0, italic = 0;
};

// The face fontconfig gives for the pattern, when its PostScript name is
// the one asked for.
FcPattern* MatchNamed(FcPattern* pattern, const char* postscript) {
  FcConfig* config = v_pdf_font_config();
  if (!config) return nullptr;
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFontMatch returns the nearest font even when the wanted one is not installed, hence the name
  // comparison below. The caller owns a returned match and must destroy it.
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* got = nullptr;
  if (match && FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &got) == FcResultMatch && got &&
      !strcasecmp(reinterpret_cast<const char*>(got), postscript))
    return match;
  if (match) FcPatternDestroy(match);
  return nullptr;
}

InstalledFace LookUpFace(const char* postscript) {
  InstalledFace face;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return face;
  FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postscript));
  FcPattern* match = MatchNamed(pattern, postscript);
  FcPatternDestroy(pattern);
  if (!match) return face;
  // These values stand when the face does not state its weight or slant.
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  face.found = true;
  // Demi-bold and heavier count as bold, so a medium face does not; any slant but roman, oblique
  // included, counts as italic.
  face.bold = weight >= FC_WEIGHT_DEMIBOLD;
  face.italic = slant != FC_SLANT_ROMAN;
  // Of the face's family names, the first that brings a reader back to
  // this face (an optical size of Latin Modern, not its neighbour).
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    // The first family name is the fallback when none of them leads back to this face.
    if (face.family.empty()) face.family = reinterpret_cast<const char*>(family);
    FcPattern* back = FcPatternCreate();
    if (!back) break;
    FcPatternAddString(back, FC_FAMILY, family);
    // Weight and slant go into the query because a family name alone could bring back the regular
    // face when the bold one was asked for.
    FcPatternAddInteger(back, FC_WEIGHT, weight);
    FcPatternAddInteger(back, FC_SLANT, slant);
    FcPattern* again = MatchNamed(back, postscript);
    FcPatternDestroy(back);
    if (again) {
      FcPatternDestroy(again);
      face.family = reinterpret_cast<const char*>(family);
      break;
    }
  }
  // The family strings belong to match, so it has to outlive the loop that reads them.
  FcPatternDestroy(match);
  return face;
}

// Per process, as the mapper's answers: one lookup per font name.
bool CachedFace(const char* postscript, InstalledFace* out) {
  static std::mutex lock;
  static std::unordered_map<std::string, InstalledFace> faces;
  try {
    std::lock_guard<std::mutex> hold(lock);
    auto it = faces.find(postscript);
    if (it == faces.end()) {
      InstalledFace face = LookUpFace(postscript);
      // Emptying the table before the insertion keeps the iterator taken from emplace valid. Names
      // that were not found are stored too, which spares a repeated search.
      if (faces.size() >= 4096) faces.clear();
      it = faces.emplace(postscript, face).first;
    }
    *out = it->second;
    return out->found;
  } catch (...) {
    return false;
  }
}

}  // namespace svg_font_names_detail

bool svg_installed_face(const char* fontName, char* family, int* bold, int* italic) {
  using namespace svg_font_names_detail;  // NOLINT
  if (!fontName || !family) return false;
  // A subset tag is skipped: "ABCDEF+LMRoman10-Regular" is looked up as "LMRoman10-Regular".
  const char* plus = strchr(fontName, '+');
  const char* name = plus ? plus + 1 : fontName;
  // PostScript names carry no spaces: anything else is a family name.
  if (!*name || strpbrk(name, " ,")) return false;
  InstalledFace face;
  if (!CachedFace(name, &face)) return false;
  CopyName(family, face.family.c_str());
  if (bold) *bold = face.bold;
  if (italic) *italic = face.italic;
  return true;
}

// Tries the alias table, then the mapper, then cuts the style suffix. mapped keeps the full name
// without its subset tag, while family receives the result. status is 1 when the mapper supplied
// another name, 2 when it answered 3, otherwise 0.
void svg_map_font_name(char* mapped, char* family, const char* fontName, void* fontMapper, int* status) {
  using namespace svg_font_names_detail;  // NOLINT
  if (status) *status = 0;
  if (!mapped || !family) return;
  mapped[0] = family[0] = 0;
  if (!fontName) return;
  const char* plus = strchr(fontName, '+');
  const char* name = plus ? plus + 1 : fontName;
  CopyName(family, name);
  CopyName(mapped, name);
  // Aliases go first because the suffix cut would turn "Times-Roman" into "Times" rather than
  // "Times New Roman".
  for (const AliasGroup& group : kAliasGroups) {
    bool match = SameTrimmed(mapped, group.family);
    for (const char* alias : group.aliases) {
      if (match || !alias) break;
      match = SameTrimmed(mapped, alias);
    }
    if (match) {
      CopyName(family, group.family);
      return;
    }
  }
  if (fontMapper) {
    char substitute[kNameSize] = {0};
    const int rc = CachedSubstitute(fontMapper, mapped, substitute);
    // A substitute equal to the name itself counts as no substitution, and the suffix is still
    // cut.
    if (rc == 1 && strcmp(substitute, mapped) != 0) {
      CopyName(family, substitute);
      if (status) *status = 1;
      return;
    }
    if (rc == 3 && status) *status = 2;
  }
  // Only the last dash counts: "Foo-Bar-Bold" becomes "Foo-Bar".
  if (char* dash = strrchr(family, '-')) *dash = 0;
}

int svg_font_is_scaled_family(const char* name) {
  if (!name) return 0;
  static const char* const kScaled[] = {"CourierNewRegular", "VerdanaRegular", "VerdanaBold", "VerdanaItalic",
                                        "VerdanaBoldItalic"};
  for (const char* scaled : kScaled)
    if (strcmp(name, scaled) == 0) return 1;
  return 0;
}

float v_svg_font_size_factor(const char* fontName, const char* mappedName, int embedded, float size) {
  if (embedded && svg_font_is_scaled_family(mappedName)) return 0.95f;
  // The raw name is compared, so "ABCDEF+Helvetica" keeps factor 1. Plain Helvetica gets 0.95 at
  // size 12 and 0.85 from size 20 on.
  if (fontName && strcmp(fontName, "Helvetica") == 0) return size < 20 ? 0.95f : 0.85f;
  return 1.0f;
}

// Returns 1 on success, otherwise an error status. MuPDF errors are caught here and do not reach
// the caller.
int v_pdf_page_to_svg(fz_context* ctx, fz_document* doc, int pageIndex, int dpi, int flags, int reuseImages,
                      fz_output* out) {
  if (!ctx || !doc || !out || pageIndex < 0 || dpi <= 0 || dpi > 9600) return VK_ERR_INVALID_PARAMETER;
  fz_page* page = nullptr;
  fz_device* dev = nullptr;
  fz_link* links = nullptr;
  VSvgRecording* list = nullptr;
  int status = 1;
  // fz_try is built on setjmp; without fz_var, changes made to these pointers inside the block
  // could be lost by the time the cleanup reads them.
  fz_var(page);
  fz_var(dev);
  fz_var(links);
  fz_var(list);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, pageIndex);
    const fz_rect bounds = fz_bound_page(ctx, page);
    // Page units are 1/72 inch: at 144 dpi the scale is 2, and a 612 x 792 page gives a 1224 x
    // 1584 picture.
    const float scale = static_cast<float>(dpi) / 72.0f;
    const fz_rect scaled = fz_transform_rect(bounds, fz_scale(scale, scale));
    // The page's corner at the origin of the picture.
    const fz_matrix ctm = fz_post_scale(fz_translate(-bounds.x0, -bounds.y0), scale, scale);
    const float width = scaled.x1 - scaled.x0, height = scaled.y1 - scaled.y0;
    int made = 1;
    list = v_svg_recording_new(ctx, 0, 0, width, height, flags, &made);
    if (!list) v_pdf_throw_status(ctx, made, "no recording");
    dev = v_new_recording_device(ctx, list);
    v_pdf_run_page(ctx, page, dev, ctm, nullptr);
    fz_close_device(ctx, dev);
    fz_drop_device(ctx, dev);
    // Cleared so that the cleanup does not drop the recording device again if a later step throws
    // before the SVG device exists.
    dev = nullptr;
    // Has to run before the link pass, which empties the list's items that this pass reads.
    if (flags & kVSvgCollectDecorations) svg_merge_text_spans(ctx, list);
    links = fz_load_links(ctx, page);
    // Recorded nodes are in picture coordinates, so the link rectangles are moved there before the
    // two are compared.
    for (fz_link* link = links; link; link = link->next) link->rect = fz_transform_rect(link->rect, ctm);
    fz_link* handed = links;
    // svg_apply_page_links drops the links even when it throws, so ownership is given up before
    // the call to avoid a second drop.
    links = nullptr;
    svg_apply_page_links(ctx, list, handed);
    dev = v_new_svg_device(ctx, out, 1, 0, dpi, reuseImages, width, height);
    v_svg_recording_run(ctx, list, dev);
    // Closing finishes the output and may throw, so it happens inside the try block; dropping
    // alone does not replace it.
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_link(ctx, links);
    v_svg_recording_drop(ctx, list);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  return status;
}
