// Resolution of appearance font names: field resources, AcroForm resources,
// then a new simple font dictionary; the loaded-font list of one generation
// and fallback glyphs for characters the chosen font lacks.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <cstring>
#include <mutex>

#include "PdfAdaptations.h"
#include "PdfAnnotFonts.h"
#include "vkpdfpsengine_annot.h"
#include "PdfAppearanceFonts.h"
#include "PdfFontServices.h"

// Turns a requested font name and style into a loaded font held by a VFontSelection, and finds
// glyphs for characters that font lacks. create_font_or_arial drives the search: name parts, the
// styled and plain name, the mapper's substitute, then Arial. Every attempt ends in
// load_appearance_font, which looks in the VAppearanceFontList before it loads and records there
// what it loaded. List and selection each hold their own font references, so either can be
// released first. Measured widths are shared by all threads behind a mutex, while the attempt hook
// belongs to one thread.
int FontMapperGetSubstitute(void* mapper, const char* family, char* out, int size);

void string_remove_char(char* text, char c);

namespace appearance_fonts_detail {

// Set per thread: a hook installed on one thread never sees the attempts of another.
thread_local VFontAttemptHook g_attemptHook = nullptr;
thread_local void* g_attemptUser = nullptr;

constexpr int kFontListStart = 16;
constexpr int kFontNameMax = 99;

const char* StyleSuffix(int style) {
  // Only the low two bits count, so a value that also carries bold and italic states higher up
  // gives the same suffix.
  switch (style & 3) {
    case 3: return ",BoldItalic";
    case 2: return ",Bold";
    case 1: return ",Italic";
    default: return "";
  }
}

// A font stored for a new dictionary. A repaired table gives out numbers
// again, and the store would keep (and hand back, unreleased) a font of an
// earlier object of the same number: that one goes first.
void StoreFontFor(fz_context* ctx, pdf_obj* dict, pdf_font_desc* desc) {
  pdf_remove_item(ctx, desc->storable.drop, dict);
  pdf_store_item(ctx, dict, desc, desc->size);
}

// The result is either a literal or the argument itself, so it is not to be freed and lives no
// longer than the argument.
const char* MappedFamily(const char* name) {
  if (!fz_strcasecmp(name, "sans-serif")) return "Arial";
  if (!fz_strcasecmp(name, "serif")) return "Times New Roman";
  return name;
}

// Takes over the caller's reference to font and drops the selection's previous one. Ascent and
// descent are in thousandths of the font size: 900 and -200 give a line height of 1.1. If either
// is 0 the height stays 1.
void SetSelectionFont(fz_context* ctx, VFontSelection* sel, pdf_font_desc* font) {
  pdf_drop_font(ctx, sel->font);
  sel->font = font;
  sel->line_height = 1.0f;
  if (font && font->ascent != 0 && font->descent != 0) sel->line_height = (font->ascent - font->descent) / 1000.0f;
}

// The library loads any unknown BaseFont as its built-in Times, so only
// built-in families (and their common aliases) go through it.
bool IsBuiltinFamily(const char* name) {
  // After spaces are removed, a family must be followed by the end, a comma, a hyphen, "New" or
  // "Roman". "Times New Roman" becomes "TimesNewRoman" and passes; "Arial Narrow" fails at
  // "Narrow" and is looked for among the installed faces instead.
  static const char* const kBuiltin[] = {"Courier", "Helvetica", "Arial", "Times", "Symbol", "ZapfDingbats"};
  char key[128];
  fz_strlcpy(key, name, sizeof key);
  string_remove_char(key, ' ');
  for (const char* family : kBuiltin) {
    const size_t n = strlen(family);
    if (!fz_strncasecmp(key, family, n) && (key[n] == 0 || key[n] == ',' || key[n] == '-' ||
                                            !fz_strncasecmp(key + n, "New", 3) || !fz_strncasecmp(key + n, "Roman", 5)))
      return true;
  }
  return false;
}

// An installed face for a new dictionary, bound to it in the resource
// store so later loads of the dictionary return it; null when none.
pdf_font_desc* LoadInstalledFace(fz_context* ctx, pdf_obj* dict, const char* name, int style) {
  fz_font* face = engine_load_system_font(ctx, name, (style & kVFontBold) != 0, (style & kVFontItalic) != 0, 0);
  if (!face) return nullptr;
  pdf_font_desc* desc = nullptr;
  fz_try(ctx) {
    desc = pdf_new_font_desc(ctx);
    desc->font = face;
    face = nullptr;
    // The font reports its metrics as fractions of the em, while the descriptor counts in
    // thousandths.
    desc->ascent = fz_font_ascender(ctx, desc->font) * 1000;
    desc->descent = fz_font_descender(ctx, desc->font) * 1000;
    StoreFontFor(ctx, dict, desc);
  }
  fz_catch(ctx) {
    fz_drop_font(ctx, face);
    pdf_drop_font(ctx, desc);
    fz_rethrow(ctx);
  }
  return desc;
}

struct LoadAttempt {
  // Holds its own references to both the font and a newly made dictionary; created stays null when
  // the dictionary was found in existing resources.
  pdf_font_desc* font = nullptr;
  pdf_obj* created = nullptr;
  bool ok = false;
};

// Widths of created built-in dictionaries, by the name they were created
// with. Without Widths the library measures all 256 codes through FreeType
// at every load; written into the dictionary, the same numbers spare that
// in every later document. The program they were measured on is checked
// after each load, since the name alone does not fix it.
constexpr int kCodes = 256;
constexpr int kWidthCacheSize = 32;

// Tells whether two fonts of one name are the same program, so that stored widths are not applied
// to another one.
struct ProgramId {
  uint64_t hash = 0;
  size_t size = 0;
  int glyphs = 0;
  bool operator==(const ProgramId& o) const { return hash == o.hash && size == o.size && glyphs == o.glyphs; }
};

struct CachedWidths {
  char name[kFontNameMax + 1];
  ProgramId id;
  int widths[kCodes];
};

// Guards the table, its count and the replacement index; they are to be touched only while it is
// held.
std::mutex g_widthsLock;
CachedWidths g_widths[kWidthCacheSize];
int g_widthsCount = 0;
int g_widthsNext = 0;  // the entry a full table replaces next

bool ProgramIdOf(fz_context* ctx, fz_font* font, ProgramId* id) {
  // A font without an embedded buffer cannot be identified, and its widths are then not kept in
  // the table.
  if (!font || !font->buffer) return false;
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, font->buffer, &data);
  if (!data || !size) return false;
  // FNV-1a over the head and a stretch from the middle: enough to tell
  // programs apart, cheap for large ones.
  uint64_t h = 1469598103934665603ull;
  // A program of 100000 bytes is hashed over bytes 0 to 511 and 50000 to 50511. One of 300 bytes
  // is hashed whole and then again from byte 150 to its end, as the second range is cut at the
  // size.
  const size_t span = size < 512 ? size : 512;
  for (size_t i = 0; i < span; ++i) h = (h ^ data[i]) * 1099511628211ull;
  for (size_t i = size / 2, end = size / 2 + span < size ? size / 2 + span : size; i < end; ++i)
    h = (h ^ data[i]) * 1099511628211ull;
  id->hash = h;
  id->size = size;
  id->glyphs = font->glyph_count;
  return true;
}

bool CachedWidthsFor(const char* name, int* widths, ProgramId* id) {
  std::lock_guard<std::mutex> hold(g_widthsLock);
  for (int i = 0; i < g_widthsCount; ++i)
    if (!strcmp(g_widths[i].name, name)) {
      // Copied out under the lock, since another thread may overwrite the entry as soon as it is
      // released.
      memcpy(widths, g_widths[i].widths, sizeof g_widths[i].widths);
      *id = g_widths[i].id;
      return true;
    }
  return false;
}

void StoreWidths(const char* name, const ProgramId& id, const int* widths) {
  // A longer name would be stored cut off, and the full name would then never match its entry.
  if (strlen(name) > size_t(kFontNameMax)) return;
  std::lock_guard<std::mutex> hold(g_widthsLock);
  int at = -1;
  // A known name is overwritten in place, so a name has at most one entry and a changed program
  // replaces the old numbers.
  for (int i = 0; i < g_widthsCount && at < 0; ++i)
    if (!strcmp(g_widths[i].name, name)) at = i;
  if (at < 0 && g_widthsCount < kWidthCacheSize) at = g_widthsCount++;
  if (at < 0) {
    // Once all 32 entries are taken they are replaced in turn: the first new name goes to entry 0,
    // the next to entry 1, and after 31 it starts over.
    at = g_widthsNext;
    g_widthsNext = (g_widthsNext + 1) % kWidthCacheSize;
  }
  fz_strlcpy(g_widths[at].name, name, sizeof g_widths[at].name);
  g_widths[at].id = id;
  memcpy(g_widths[at].widths, widths, sizeof g_widths[at].widths);
}

void PutWidths(fz_context* ctx, pdf_obj* dict, const int* widths) {
  pdf_dict_put_int(ctx, dict, PDF_NAME(FirstChar), 0);
  pdf_dict_put_int(ctx, dict, PDF_NAME(LastChar), kCodes - 1);
  pdf_obj* array = pdf_dict_put_array(ctx, dict, PDF_NAME(Widths), kCodes);
  for (int i = 0; i < kCodes; ++i) pdf_array_push_int(ctx, array, widths[i]);
}

// Returns a reference the caller must drop; the dictionary is already an indirect object of the
// document.
pdf_obj* NewBuiltinDict(fz_context* ctx, pdf_document* doc, const char* unquoted) {
  pdf_obj* dict = pdf_add_new_dict(ctx, doc, 8);
  fz_try(ctx) {
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Font));
    // A font dictionary without Subtype is not a font to other readers.
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, dict, PDF_NAME(BaseFont), unquoted);
    pdf_dict_put(ctx, dict, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    pdf_dict_puts_drop(ctx, dict, "VWriteAnnotFlagKey", pdf_new_int(ctx, 3));
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, dict);
    fz_rethrow(ctx);
  }
  return dict;
}

// Loads a new built-in dictionary with Widths: from the table when the
// name was measured on the same program before, else measured in this load.
void LoadBuiltinWithWidths(fz_context* ctx, pdf_document* doc, pdf_obj* dr, const char* unquoted,
                           LoadAttempt* at) {
  int widths[kCodes];
  ProgramId expected, loaded;
  const bool cached = CachedWidthsFor(unquoted, widths, &expected);
  // Has to come before the load, because the library takes the widths from the dictionary while
  // loading and measures only when they are missing.
  if (cached) PutWidths(ctx, at->created, widths);
  at->font = pdf_load_font(ctx, doc, dr, at->created);
  at->ok = true;
  const bool known = ProgramIdOf(ctx, at->font->font, &loaded);
  if (cached && known && loaded == expected) return;
  if (cached) {
    // Another program under this name: measured afresh on a new dictionary
    // (the first stays unreferenced, as its font holds the wrong widths).
    pdf_drop_font(ctx, at->font);
    // The fields are cleared at once because the next calls may throw, and the caller's cleanup
    // drops whatever they still hold; a stale pointer would be dropped twice.
    at->font = nullptr;
    at->ok = false;
    pdf_drop_obj(ctx, at->created);
    at->created = nullptr;
    at->created = NewBuiltinDict(ctx, doc, unquoted);
    at->font = pdf_load_font(ctx, doc, dr, at->created);
    at->ok = true;
    if (!ProgramIdOf(ctx, at->font->font, &loaded)) return;
  } else if (!known) {
    return;
  }
  // This font was loaded without Widths, so these are the numbers measured from the program
  // itself. They go into the dictionary for readers of the document and into the table for the
  // next load of this name.
  for (int i = 0; i < kCodes; ++i) widths[i] = pdf_lookup_hmtx(ctx, at->font, i).w;
  PutWidths(ctx, at->created, widths);
  StoreWidths(unquoted, loaded, widths);
}

// Steps 2 to 6 of a load inside one guard; the result's font is owned.
void LoadFontObject(fz_context* ctx, pdf_document* doc, pdf_obj* dr, const char* unquoted, const char* key,
                    int style, LoadAttempt* at) {
  // The field's own resources win over the document's. Both lookups return borrowed objects, so
  // nothing goes into at->created and the caller sees that no dictionary was made.
  pdf_obj* dict = pdf_dict_gets(ctx, pdf_dict_get(ctx, dr, PDF_NAME(Font)), key);
  if (!dict) dict = pdf_dict_gets(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DR/Font"), key);
  if (!dict) {
    at->created = NewBuiltinDict(ctx, doc, unquoted);
    // Loading an unknown name through the library would quietly yield Times and look like success.
    // Here a missing installed face leaves ok false, so the caller can go on to the next name.
    if (!IsBuiltinFamily(unquoted)) {
      at->font = LoadInstalledFace(ctx, at->created, unquoted, style);
      at->ok = at->font != nullptr;
      return;
    }
    LoadBuiltinWithWidths(ctx, doc, dr, unquoted, at);
    return;
  }
  at->font = pdf_load_font(ctx, doc, dr, dict);
  at->ok = true;
}

// One part of the selection's name (from, length) tried as the whole name;
// on success the selection takes that part as its name.
int TryNamePart(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel, int style,
                VAppearanceFontList* list, size_t from, size_t length) {
  // The part is a copy of its own because success replaces, and so frees, the selection's name it
  // was cut from. In "Foo,Bar" the first part is offset 0, length 3, and the second offset 4,
  // length 3.
  char* part = fz_strdup(ctx, sel->da.font_name + from);
  part[length] = 0;
  int ok = 0;
  fz_var(ok);
  fz_try(ctx) {
    ok = load_appearance_font_with_style_fallback(ctx, doc, dr, sel, part, style, list);
    if (ok) font_info_set_name(ctx, sel, part);
  }
  fz_always(ctx) fz_free(ctx, part);
  fz_catch(ctx) fz_rethrow(ctx);
  return ok;
}

}  // namespace appearance_fonts_detail

// A null hook turns the notifications off.
void v_set_appearance_font_attempt_hook(VFontAttemptHook hook, void* user) {
  appearance_fonts_detail::g_attemptHook = hook;
  appearance_fonts_detail::g_attemptUser = user;
}

void string_remove_char(char* text, char c) {
  if (!text) return;
  // Works in place: the write position never passes the read position, so the text can only get
  // shorter.
  char* out = text;
  for (char* in = text; *in; ++in)
    if (*in != c) *out++ = *in;
  *out = 0;
}

int font_name_append_style(fz_context* ctx, char** name, int style) {
  // On 0 the name is left alone and there is nothing to free. On 1 *name points to a new string
  // the caller must free; the old one is neither changed nor released.
  if (!name || !*name || (style & 3) == 0) return 0;
  const char* src = *name;
  size_t len = strlen(src);
  // Matching outer quotes are dropped so that the suffix joins the name itself: 'Open Sans' in
  // quotes with both styles becomes Open Sans,BoldItalic.
  if (len >= 2 && (src[0] == '\'' || src[0] == '"') && src[len - 1] == src[0]) {
    ++src;
    len -= 2;
  }
  const char* suffix = appearance_fonts_detail::StyleSuffix(style);
  char* out = (char*)fz_malloc(ctx, len + strlen(suffix) + 1);
  memcpy(out, src, len);
  strcpy(out + len, suffix);
  *name = out;
  return 1;
}

void font_info_set_name(fz_context* ctx, VFontSelection* sel, const char* name) {
  // Copied before the old name is freed, since name may point into it; a failed allocation also
  // leaves the selection as it was.
  char* copy = fz_strdup(ctx, appearance_fonts_detail::MappedFamily(name));
  fz_free(ctx, sel->da.font_name);
  sel->da.font_name = copy;
}

void font_info_take_loaded_name(fz_context* ctx, VFontSelection* sel) {
  if (!sel->font || !sel->font->font) return;
  char* own = fz_strdup(ctx, fz_font_name(ctx, sel->font->font));
  string_remove_char(own, ' ');
  // Both names are compared without the font's spaces; when equal, the existing string stays and
  // pointers to it remain valid.
  if (sel->da.font_name && !strcmp(own, sel->da.font_name)) {
    fz_free(ctx, own);
    return;
  }
  fz_free(ctx, sel->da.font_name);
  sel->da.font_name = own;
}

void appearance_font_release(fz_context* ctx, VFontSelection* sel) {
  if (!sel) return;
  pdf_drop_font(ctx, sel->font);
  sel->font = nullptr;
  default_appearance_release(ctx, &sel->da);
}

void font_info_apply_style(fz_context* ctx, VFontSelection* sel, const PdfEngineRunStyle* style,
                           VAppearanceFontList* list) {
  if (!sel || !style) return;
  const bool family = style->familyName[0] != 0;
  if (family || style->bold != 2 || style->italic != 2) {
    // The style that was asked for last is the starting point, and values other than 0 and 1 keep
    // it. A bold selection given italic = 1 and bold = 2 is therefore reloaded as bold italic.
    const int currentBold = (sel->requested_style & kVFontBold) ? 1 : 0;
    const int currentItalic = (sel->requested_style & kVFontItalic) ? 1 : 0;
    const int bold = style->bold == 0 || style->bold == 1 ? style->bold : currentBold;
    const int italic = style->italic == 0 || style->italic == 1 ? style->italic : currentItalic;
    const bool otherFamily =
        family && (!sel->da.font_name || font_name_compare(style->familyName, sel->da.font_name) != 0);
    // Normal weight or upright never forces a reload by itself.
    const bool reload = otherFamily || (bold == 1 && !currentBold && sel->bold_state != 0) ||
                        (italic == 1 && !currentItalic && sel->italic_state != 0);
    if (reload) {
      // Without a family the font's own family is restyled, not a resource
      // key such as "Helv" that no installed face is called.
      if (otherFamily)
        font_info_set_name(ctx, sel, style->familyName);
      else
        font_info_take_loaded_name(ctx, sel);
      // The selection is left without a font while the new one is sought, so if
      // create_font_or_arial throws it holds null and not a released pointer.
      pdf_drop_font(ctx, sel->font);
      sel->font = nullptr;
      // Once a reload happens for some reason, removed styles count too: bold = 0 with a newly
      // added italic asks for italic alone.
      const int bits = (bold ? kVFontBold : 0) | (italic ? kVFontItalic : 0);
      sel->requested_style = unsigned(bits);
      create_font_or_arial(ctx, list ? list->doc : nullptr, list ? list->dr : nullptr, sel, bits, list);
      font_info_take_loaded_name(ctx, sel);
    }
  }
  // Here -8 and, for lineThrough, 2 mean "leave unchanged"; of any other decoration only the low
  // three bits are kept.
  if (style->decoration != -8) sel->decoration = unsigned(style->decoration) & 7;
  if (style->lineThrough != 2) sel->strike = style->lineThrough ? 1 : 0;
}

pdf_font_desc* font_list_find(fz_context* ctx, VAppearanceFontList* list, const char* key, int* style) {
  // A hit returns a new reference for the caller. The style is passed by pointer because the
  // search may take bits out of it.
  if (!list || !key) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    VAppearanceFontEntry& e = list->entries[i];
    if (strcmp(e.name, key)) continue;
    // An entry's style byte holds the style in bits 0 and 1, the bold state in bits 2 and 3 and
    // the italic state in bits 4 and 5.
    const int boldState = (e.style >> 2) & 3, italicState = (e.style >> 4) & 3;
    // A state of 0 removes that style from the request. The reduced value stays in effect for the
    // entries that follow and is what the caller reads back.
    if (boldState == 0) *style &= ~kVFontBold;
    if (italicState == 0) *style &= ~kVFontItalic;
    if ((*style & 3) == (e.style & 3)) return pdf_keep_font(ctx, e.font);
  }
  return nullptr;
}

void font_list_add(fz_context* ctx, VAppearanceFontList* list, const char* name, pdf_font_desc* font, int style,
                   int decoration) {
  if (!list || !name || !font) return;
  // Entries are the same only if the name and the whole style byte match, so one name can appear
  // once for each combination of style and states.
  for (int i = 0; i < list->count; ++i)
    if (!strcmp(list->entries[i].name, name) && list->entries[i].style == style) return;
  if (list->count == list->capacity) {
    // Capacity grows by half: 16, 24, 36, 54.
    const int grown = list->capacity ? list->capacity + list->capacity / 2 : appearance_fonts_detail::kFontListStart;
    // Growth that fails leaves the font unlisted, without an error.
    auto* entries = (VAppearanceFontEntry*)fz_realloc_no_throw(ctx, list->entries, sizeof(VAppearanceFontEntry) * grown);
    if (!entries) return;
    list->entries = entries;
    list->capacity = grown;
  }
  // The copy may throw, so it is made before the count goes up; a failure then leaves no
  // half-filled entry.
  char* copy = fz_strdup(ctx, name);
  list->entries[list->count++] = {copy, pdf_keep_font(ctx, font), (unsigned char)style, (unsigned char)decoration};
}

void font_list_add_loaded(fz_context* ctx, VAppearanceFontList* list, pdf_font_desc* font) {
  if (!font || !font->font) return;
  // Bold and italic states "undecided" (2) beside the font's own bits.
  const int style = (fz_font_is_bold(ctx, font->font) ? kVFontBold : 0) |
                    (fz_font_is_italic(ctx, font->font) ? kVFontItalic : 0) | (2 << 2) | (2 << 4);
  char* name = fz_strdup(ctx, fz_font_name(ctx, font->font));
  // Spaces go because font_list_find compares exactly and load_appearance_font_unquoted searches
  // with a key that has none.
  string_remove_char(name, ' ');
  fz_try(ctx) font_list_add(ctx, list, name, font, style, kVFontWriteToResources);
  fz_always(ctx) fz_free(ctx, name);
  fz_catch(ctx) fz_rethrow(ctx);
}

void appearance_font_list_clear(fz_context* ctx, VAppearanceFontList* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) {
    fz_free(ctx, list->entries[i].name);
    pdf_drop_font(ctx, list->entries[i].font);
  }
  // Only the entries go. The document, resources and cached font dictionary in the list stay set,
  // and it can be filled again.
  fz_free(ctx, list->entries);
  list->entries = nullptr;
  list->count = list->capacity = 0;
}

int load_appearance_font(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel, const char* unquoted,
                         const char* key, int style, VAppearanceFontList* list) {
  namespace afd = appearance_fonts_detail;
  if (!sel || !unquoted || !key) return 0;
  // Called before the list is searched, so attempts answered from the list are reported as well.
  if (afd::g_attemptHook) afd::g_attemptHook(afd::g_attemptUser, key, style);
  int request = style;
  pdf_font_desc* hit = font_list_find(ctx, list, key, &request);
  if (hit) {
    // The reference returned by font_list_find passes to the selection here, so it is not dropped
    // afterwards.
    afd::SetSelectionFont(ctx, sel, hit);
    sel->requested_style = request & 3;
    if (request & kVFontBold) sel->bold_state = 1;
    if (request & kVFontItalic) sel->italic_state = 1;
    return 1;
  }
  afd::LoadAttempt at;
  int loaded = 0;
  fz_try(ctx) {
    afd::LoadFontObject(ctx, doc, dr, unquoted, key, style, &at);
    if (at.ok) {
      char postscript[afd::kFontNameMax + 1];
      // A font found in the resources is listed under its key. For a new dictionary the face's own
      // name takes over, because the installed face may be called something else than was asked
      // for.
      fz_strlcpy(postscript, key, sizeof postscript);
      if (at.created) {
        const char* ps = at.font->font ? fz_font_name(ctx, at.font->font) : "";
        if (ps && *ps) fz_strlcpy(postscript, ps, sizeof postscript);
        // BaseFont was written with the requested name; it has to name the face that was really
        // loaded.
        if (strcmp(postscript, unquoted)) pdf_dict_put_name(ctx, at.created, PDF_NAME(BaseFont), postscript);
        if (at.font->font) v_pdf_mark_annot_font(ctx, at.font->font);
      }
      // The states must be set before the list entry is made, because they are packed into its
      // style byte.
      sel->requested_style = style & 3;
      if (style & kVFontBold) sel->bold_state = 1;
      if (style & kVFontItalic) sel->italic_state = 1;
      if (at.created) {
        pdf_obj* fonts = list ? list->acroform_fonts : nullptr;
        // Registered under both names, so that a later default appearance finds the font by the
        // requested key as well as by the face's name. The looked-up dictionary is kept in the
        // list and spares the next call the search.
        acroform_font_resource_put(ctx, doc, &fonts, postscript, at.created);
        if (strcmp(postscript, key)) acroform_font_resource_put(ctx, doc, &fonts, key, at.created);
        if (list) list->acroform_fonts = fonts;
      }
      if (list) {
        // A plain load after both states were set to undecided (2) gives 0 | 2 << 2 | 2 << 4 = 40,
        // the same layout font_list_add_loaded uses.
        const int bytes = (style & 3) | (sel->bold_state << 2) | (sel->italic_state << 4);
        font_list_add(ctx, list, postscript, at.font, bytes, sel->decoration | (sel->strike << 3));
        if (strcmp(postscript, key)) font_list_add(ctx, list, key, at.font, bytes, sel->decoration | (sel->strike << 3));
      }
      afd::SetSelectionFont(ctx, sel, at.font);
      // The selection owns the reference now; without this the cleanup would release the font it
      // has just received.
      at.font = nullptr;
      loaded = 1;
    }
  }
  fz_always(ctx) {
    pdf_drop_font(ctx, at.font);
    pdf_drop_obj(ctx, at.created);
  }
  // An error counts as a failed attempt and is not passed on, which lets the callers try their
  // next name.
  fz_catch(ctx) loaded = 0;
  return loaded;
}

int load_appearance_font_unquoted(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel,
                                  const char* name, int style, VAppearanceFontList* list) {
  if (!name) return 0;
  char* unquoted = fz_strdup(ctx, name);
  int loaded = 0;
  fz_try(ctx) {
    if (unquoted[0] == '\'' || unquoted[0] == '"') {
      const char quote = unquoted[0];
      // Moving strlen bytes from the second character takes the terminator along. For 'Arial' in
      // quotes, 7 bytes are moved and the closing quote is then cut off.
      memmove(unquoted, unquoted + 1, strlen(unquoted));
      if (char* end = strchr(unquoted, quote)) *end = 0;
    }
    // Two forms are needed: the key without spaces for resource and list lookups, and the name
    // with its spaces for the installed faces and for BaseFont.
    char* key = fz_strdup(ctx, unquoted);
    string_remove_char(key, ' ');
    fz_try(ctx) loaded = load_appearance_font(ctx, doc, dr, sel, unquoted, key, style, list);
    fz_always(ctx) fz_free(ctx, key);
    fz_catch(ctx) fz_rethrow(ctx);
  }
  fz_always(ctx) fz_free(ctx, unquoted);
  fz_catch(ctx) fz_rethrow(ctx);
  return loaded;
}

int load_appearance_font_styled(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel,
                                const char* name, int style, VAppearanceFontList* list) {
  // The cast is harmless because font_name_append_style swaps the pointer and never writes to the
  // string.
  char* styled = const_cast<char*>(name);
  if (!font_name_append_style(ctx, &styled, style)) return 0;
  int loaded = 0;
  fz_try(ctx) loaded = load_appearance_font_unquoted(ctx, doc, dr, sel, styled, style, list);
  fz_always(ctx) fz_free(ctx, styled);
  fz_catch(ctx) fz_rethrow(ctx);
  return loaded;
}

int load_appearance_font_with_style_fallback(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel,
                                             const char* name, int style, VAppearanceFontList* list) {
  if (!name || !sel) return 0;
  name = appearance_fonts_detail::MappedFamily(name);
  // Both states start as undecided (2), and a load sets just the ones it achieved to 1. After
  // falling back from bold italic to bold, the italic state is still 2.
  sel->bold_state = 2;
  sel->italic_state = 2;
  if (style & 3) {
    if (load_appearance_font_styled(ctx, doc, dr, sel, name, style, list)) return 1;
    // For "Arial" with both styles the order is "Arial,BoldItalic", "Arial,Bold", "Arial,Italic"
    // and last plain "Arial" with style 0. With a single style the two middle steps are skipped.
    if ((style & 3) == 3) {
      if (load_appearance_font_styled(ctx, doc, dr, sel, name, kVFontBold, list)) {
        sel->bold_state = 1;
        return 1;
      }
      if (load_appearance_font_styled(ctx, doc, dr, sel, name, kVFontItalic, list)) {
        sel->italic_state = 1;
        return 1;
      }
    }
  }
  return load_appearance_font_unquoted(ctx, doc, dr, sel, name, 0, list);
}

int load_appearance_font_substitute(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel, int style,
                                    VAppearanceFontList* list) {
  if (!sel || !sel->da.font_name) return 0;
  void* mapper = v_pdf_get_font_mapper(ctx);
  char substitute[128] = {0};
  if (!mapper || FontMapperGetSubstitute(mapper, sel->da.font_name, substitute, sizeof substitute) != 1) return 0;
  substitute[sizeof substitute - 1] = 0;
  // Without a caller's list a temporary one serves this call. Clearing it afterwards does not take
  // the font away, as the selection has its own reference.
  VAppearanceFontList temporary;
  VAppearanceFontList* used = list ? list : &temporary;
  if (!list) temporary.doc = doc;
  int loaded = 0;
  fz_try(ctx) {
    loaded = load_appearance_font_with_style_fallback(ctx, doc, dr, sel, substitute, style, used);
    // Done only on success, so a failed substitute leaves the original name for the Arial step and
    // its error message.
    if (loaded) font_info_set_name(ctx, sel, substitute);
  }
  fz_always(ctx) if (!list) appearance_font_list_clear(ctx, &temporary);
  fz_catch(ctx) fz_rethrow(ctx);
  return loaded;
}

// Either returns with a font in the selection or throws, so callers need not test the font.
void create_font_or_arial(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel, int style,
                          VAppearanceFontList* list) {
  if (!sel) fz_throw(ctx, FZ_ERROR_GENERIC, "Cannot create font %s or Arial", "(null)");
  if (!sel->da.font_name) sel->da.font_name = fz_strdup(ctx, "Arial");
  // This pointer stays valid through a failed first part, since the selection's name is replaced
  // only on success, and success returns at once.
  const char* name = sel->da.font_name;
  if (const char* comma = strchr(name, ',')) {
    // The name is cut at the first comma only; with two commas the second attempt gets everything
    // after the first as one name.
    const size_t cut = size_t(comma - name);
    if (appearance_fonts_detail::TryNamePart(ctx, doc, dr, sel, style, list, 0, cut)) return;
    if (appearance_fonts_detail::TryNamePart(ctx, doc, dr, sel, style, list, cut + 1, strlen(name) - cut - 1)) return;
  }
  if (load_appearance_font_with_style_fallback(ctx, doc, dr, sel, sel->da.font_name, style, list)) return;
  if (load_appearance_font_substitute(ctx, doc, dr, sel, style, list)) return;
  if (load_appearance_font_with_style_fallback(ctx, doc, dr, sel, "Arial", style, list)) {
    font_info_set_name(ctx, sel, "Arial");
    return;
  }
  fz_throw(ctx, FZ_ERROR_GENERIC, "Cannot create font %s or Arial", sel->da.font_name);
}

pdf_obj* pdf_get_or_create_acroform(fz_context* ctx, pdf_document* doc) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  if (!root) fz_throw(ctx, FZ_ERROR_GENERIC, "document has no catalog");
  pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
  if (pdf_is_dict(ctx, form)) return form;
  form = pdf_add_new_dict(ctx, doc, 4);
  fz_try(ctx) {
    pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 0);
    pdf_dict_put(ctx, root, PDF_NAME(AcroForm), form);
  }
  fz_always(ctx) pdf_drop_obj(ctx, form);
  fz_catch(ctx) fz_rethrow(ctx);
  // Read back from the catalog, which now owns the form; the result is borrowed and must not be
  // dropped.
  return pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
}

void acroform_font_resource_put(fz_context* ctx, pdf_document* doc, pdf_obj** fonts, const char* name,
                                pdf_obj* font) {
  if (!fonts || !name) return;
  // The font dictionary is looked up, and any missing level above it created, on the first call
  // only. The caller keeps the borrowed pointer and passes it in again for further fonts.
  if (!*fonts) {
    pdf_obj* form = pdf_get_or_create_acroform(ctx, doc);
    pdf_obj* dr = pdf_dict_get(ctx, form, PDF_NAME(DR));
    if (!pdf_is_dict(ctx, dr)) dr = pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 2);
    pdf_obj* f = pdf_dict_get(ctx, dr, PDF_NAME(Font));
    if (!pdf_is_dict(ctx, f)) f = pdf_dict_put_dict(ctx, dr, PDF_NAME(Font), 4);
    *fonts = f;
  }
  pdf_dict_puts(ctx, *fonts, name, font);
}

void write_loaded_fonts_to_resources(fz_context* ctx, VAppearanceFontList* list) {
  if (!list || !list->doc) return;
  for (int i = 0; i < list->count; ++i) {
    fz_var(i);
    VAppearanceFontEntry& e = list->entries[i];
    // The flag comes from font_list_add_loaded, whose fonts are listed without being put into the
    // form's resources.
    if (!(e.decoration & kVFontWriteToResources)) continue;
    pdf_obj* dict = nullptr;
    fz_var(dict);
    // The guard is inside the loop so that each entry succeeds or fails alone; the resources hold
    // their own reference, so dict is dropped either way.
    fz_try(ctx) {
      dict = pdf_add_new_dict(ctx, list->doc, 4);
      pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put_name(ctx, dict, PDF_NAME(BaseFont), e.name);
      pdf_dict_put(ctx, dict, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
      // Later loads of this dictionary find the font already in use.
      appearance_fonts_detail::StoreFontFor(ctx, dict, e.font);
      pdf_obj* fonts = list->acroform_fonts;
      acroform_font_resource_put(ctx, list->doc, &fonts, e.name, dict);
      list->acroform_fonts = fonts;
    }
    fz_always(ctx) pdf_drop_obj(ctx, dict);
    fz_catch(ctx) {}  // one bad entry does not stop the others
  }
}

pdf_font_desc* find_acroform_font_for_char(fz_context* ctx, int c, VAppearanceFontList* list, int* glyph) {
  if (!list || !list->doc) return nullptr;
  pdf_obj* fonts = pdf_dict_getp(ctx, pdf_trailer(ctx, list->doc), "Root/AcroForm/DR/Font");
  const int n = pdf_dict_len(ctx, fonts);
  for (int i = 0; i < n; ++i) {
    pdf_font_desc* font = pdf_load_font(ctx, list->doc, list->dr, pdf_dict_get_val(ctx, fonts, i));
    fz_var(font);
    // Glyph 0 is the missing glyph, so it means the font lacks the character.
    const int g = font->font ? fz_encode_character(ctx, font->font, c) : 0;
    if (g) {
      // Listing the font lets the next character be answered from the list, without loading the
      // form's fonts again. The caller still receives a reference of its own.
      fz_try(ctx) font_list_add_loaded(ctx, list, font);
      fz_catch(ctx) {
        pdf_drop_font(ctx, font);
        fz_rethrow(ctx);
      }
      *glyph = g;
      return font;
    }
    pdf_drop_font(ctx, font);
  }
  return nullptr;
}

int find_glyph_with_fallback(fz_context* ctx, int c, VAppearanceFontList* list, int bold, int italic, int serif,
                             pdf_font_desc** current) {
  if (!current) return 0;
  // Surrogates, private use and non-characters get no fallback.
  if ((c >= 0xD800 && c <= 0xF8FF) || (c & 0xFFFE) == 0xFFFE || c > 0x10FFFF || c < 0) return 0;
  // The current font comes first, which keeps neighbouring characters in one font. Then follow the
  // fonts already listed, the form's fonts and finally a system face, from the cheapest search to
  // the dearest.
  if (*current && (*current)->font) {
    const int g = fz_encode_character(ctx, (*current)->font, c);
    if (g) return g;
  }
  for (int i = 0; list && i < list->count; ++i) {
    // No reference is added for *current: it borrows the list's, and must not be used after the
    // list is cleared.
    pdf_font_desc* f = list->entries[i].font;
    const int g = f && f->font ? fz_encode_character(ctx, f->font, c) : 0;
    if (g) {
      *current = f;
      return g;
    }
  }
  int glyph = 0;
  if (pdf_font_desc* f = find_acroform_font_for_char(ctx, c, list, &glyph)) {
    *current = f;
    pdf_drop_font(ctx, f);  // the list holds it
    return glyph;
  }
  fz_font* system = nullptr;
  pdf_font_desc* desc = nullptr;
  fz_var(system);
  fz_var(desc);
  fz_try(ctx) {
    system = load_compatible_font(ctx, uint32_t(c), bold, italic, serif);
    // Without a list nothing would keep the new font alive after this function, so the system face
    // is then not used.
    if (system && list) {
      desc = pdf_new_font_desc(ctx);
      // The descriptor needs a reference of its own, as the cleanup drops system separately.
      desc->font = fz_keep_font(ctx, system);
      desc->ascent = fz_font_ascender(ctx, system) * 1000;
      desc->descent = fz_font_descender(ctx, system) * 1000;
      v_pdf_mark_annot_font(ctx, system);
      font_list_add_loaded(ctx, list, desc);
      glyph = fz_encode_character(ctx, system, c);
      // If the face lacks the character after all, the caller's current font is left unchanged and
      // 0 is returned.
      if (glyph) *current = desc;
    }
  }
  fz_always(ctx) {
    pdf_drop_font(ctx, desc);
    fz_drop_font(ctx, system);
  }
  fz_catch(ctx) glyph = 0;
  return glyph;
}

char* utf8_to_font_encoding(fz_context* ctx, const char* text, pdf_font_desc* font) {
  if (!text) text = "";
  bool ascii = true;
  for (const char* p = text; *p; ++p)
    if ((unsigned char)*p >= 128) ascii = false;
  // Plain ASCII and fonts without a code table need no conversion, but still get a copy, so the
  // caller frees the result in every case.
  if (ascii || !font || !font->cid_to_ucs || font->cid_to_ucs_len == 0) return fz_strdup(ctx, text);
  // The input's length is enough: a character from 128 up takes at least two bytes in UTF-8 and
  // yields at most one.
  char* out = (char*)fz_malloc(ctx, strlen(text) + 1);
  char* w = out;
  const char* p = text;
  while (*p) {
    int c = 0;
    p += fz_chartorune(&c, p);
    if (c < 128) {
      *w++ = char(c);
      continue;
    }
    const size_t n = font->cid_to_ucs_len < 256 ? font->cid_to_ucs_len : 256;
    // The table leads from code to character, so it is searched backwards and the lowest code
    // wins. With U+20AC at index 128 the output is the single byte 128; a character found nowhere
    // is left out.
    for (size_t i = 0; i < n; ++i)
      if (font->cid_to_ucs[i] == c) {
        *w++ = char(i);
        break;
      }
  }
  *w = 0;
  return out;
}

int font_name_compare(const char* family, const char* font_name) {
  // A null name sorts before any other, and two nulls are equal.
  if (!family || !font_name) return family ? 1 : (font_name ? -1 : 0);
  const char* f = family;
  if (*f == '\'' || *f == '"') ++f;
  // Settles most unequal names by their first letter, before anything is copied.
  if (*f != *font_name) return (unsigned char)*f - (unsigned char)*font_name;
  char copy[256];
  // Only family is normalised: a quoted Times New Roman followed by ",serif" becomes
  // TimesNewRoman. font_name is compared as it stands, including case and spaces.
  fz_strlcpy(copy, family, sizeof copy);
  string_remove_char(copy, ' ');
  string_remove_char(copy, '"');
  string_remove_char(copy, '\'');
  if (char* comma = strchr(copy, ',')) *comma = 0;
  return strcmp(copy, font_name);
}
