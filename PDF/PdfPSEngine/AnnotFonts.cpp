// Fonts embedded for annotation text: their marks live in a side table of
// the context (the library font has no room for them), the keys go into the
// dictionaries the library writes, and the embedded program is later cut
// down to the glyphs the appearances used.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfAnnotFonts.h"
#include "vkdocwrt_ttf.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace annot_fonts_detail {

struct AnnotFontMark {
  fz_buffer* glyphs;  // 16-bit ids in machine order, appended by the layout
  // Ids already in the list: each once, however often appearances are made.
  std::vector<bool> listed;
};

struct AnnotFontTable {
  std::map<fz_font*, AnnotFontMark> marks;  // each key holds a font reference
  // Type0 dictionary written for marked fonts -> the fonts. Fonts loaded
  // apart from one program share one Type0 (found by the program's digest),
  // whose subset must keep the glyphs of each.
  std::map<std::pair<pdf_document*, int>, std::vector<fz_font*>> links;
};

// Marks of fonts no one else holds and no document's subset still needs:
// each keeps a whole font program, and a context that outlives many
// documents would otherwise keep every one it ever marked.
void DropUnusedMarks(fz_context* ctx, AnnotFontTable* table) {
  for (auto it = table->marks.begin(); it != table->marks.end();) {
    fz_font* font = it->first;
    // Read without the library's lock: a font only the table holds cannot
    // gain a holder meanwhile, and a holder dropping now is seen next time.
    const bool shared = __atomic_load_n(&font->refs, __ATOMIC_ACQUIRE) > 1;
    bool linked = false;
    for (const auto& link : table->links)
      linked = linked || std::find(link.second.begin(), link.second.end(), font) != link.second.end();
    if (shared || linked) {
      ++it;
      continue;
    }
    fz_drop_buffer(ctx, it->second.glyphs);
    it = table->marks.erase(it);
    fz_drop_font(ctx, font);
  }
}

AnnotFontTable* TableOf(fz_context* ctx, bool create) {
  void** slot = v_pdf_context_annot_slot(ctx);
  if (!slot) return nullptr;
  if (!*slot && create) *slot = new (std::nothrow) AnnotFontTable;
  return static_cast<AnnotFontTable*>(*slot);
}

const char kFlagKey[] = "VWriteAnnotFlagKey";
const char kGlyphListKey[] = "VUsedGlyphListKey";
enum : int { kFlagAnnot = 1, kFlagWhole = 2, kFlagSubset = 4 };

// Puts an integer under a string key unless it is already there: a font
// shared by many appearances is marked once, not edited by each.
void PutIntOnce(fz_context* ctx, pdf_obj* obj, const char* key, int value) {
  // The library's put by string key loses the value when obj is no dictionary
  // (an object a repaired table renumbered).
  if (!pdf_is_dict(ctx, obj)) return;
  pdf_obj* had = pdf_dict_gets(ctx, obj, key);
  if (!pdf_is_int(ctx, had) || pdf_to_int(ctx, had) != value) pdf_dict_puts_drop(ctx, obj, key, pdf_new_int(ctx, value));
}

void PutFlag(fz_context* ctx, pdf_obj* obj, int value) {
  if (obj) PutIntOnce(ctx, obj, kFlagKey, value);
}

// Sum of big-endian 32-bit words, a short tail padded with zeros.
uint32_t TableChecksum(const unsigned char* data, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4)
    sum += (uint32_t(data[i]) << 24) | (uint32_t(data[i + 1]) << 16) | (uint32_t(data[i + 2]) << 8) | data[i + 3];
  uint32_t tail = 0;
  for (size_t k = 0; i + k < length; ++k) tail |= uint32_t(data[i + k]) << (24 - 8 * k);
  return sum + tail;
}

// The library's formatter has no field widths.
void AppendHex16(fz_context* ctx, fz_buffer* out, unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  const char four[4] = {digits[(value >> 12) & 15], digits[(value >> 8) & 15], digits[(value >> 4) & 15],
                        digits[value & 15]};
  fz_append_data(ctx, out, four, 4);
}

// Each glyph of the face with the smallest code point mapped to it. False
// when memory runs out.
bool CollectCmap(fz_context* ctx, fz_font* font, std::vector<std::pair<unsigned, unsigned long>>* pairs) {
  auto* face = static_cast<FT_Face>(fz_font_ft_face(ctx, font));
  bool ok = true;
  ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE);  // fz_lock needs debug helpers
  try {
    if (face && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      FT_UInt gid = 0;
      FT_ULong code = FT_Get_First_Char(face, &gid);
      // A cmap is finite, but bound the walk all the same.
      for (size_t steps = 0; gid != 0 && steps < 0x110000; ++steps) {
        if (gid <= 0xFFFF && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) pairs->emplace_back(gid, code);
        code = FT_Get_Next_Char(face, code, &gid);
      }
    }
    std::sort(pairs->begin(), pairs->end());
    pairs->erase(std::unique(pairs->begin(), pairs->end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 pairs->end());
  } catch (...) {
    ok = false;
  }
  ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE);
  return ok;
}

// A ToUnicode CMap over the pairs, in blocks of at most 100 entries.
fz_buffer* WriteToUnicode(fz_context* ctx, const std::vector<std::pair<unsigned, unsigned long>>& pairs) {
  fz_buffer* out = fz_new_buffer(ctx, 256 + pairs.size() * 16);
  fz_try(ctx) {
    fz_append_string(ctx, out,
                     "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    for (size_t start = 0; start < pairs.size(); start += 100) {
      const size_t n = std::min<size_t>(100, pairs.size() - start);
      fz_append_printf(ctx, out, "%d beginbfchar\n", int(n));
      for (size_t i = start; i < start + n; ++i) {
        fz_append_byte(ctx, out, '<');
        AppendHex16(ctx, out, pairs[i].first);
        fz_append_string(ctx, out, "> <");
        const unsigned long c = pairs[i].second;
        if (c > 0xFFFF) {
          AppendHex16(ctx, out, unsigned(0xD800 + ((c - 0x10000) >> 10)));
          AppendHex16(ctx, out, unsigned(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
          AppendHex16(ctx, out, unsigned(c));
        }
        fz_append_string(ctx, out, ">\n");
      }
      fz_append_string(ctx, out, "endbfchar\n");
    }
    fz_append_string(ctx, out, "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

// The sorted distinct glyph ids of the buffer with .notdef; 0xFFFF is no
// glyph (a font has at most 65,535), so the count fits 16 bits.
bool UsedGlyphs(fz_context* ctx, fz_buffer* glyphs, std::vector<uint16_t>* ids) {
  unsigned char* data = nullptr;
  const size_t bytes = fz_buffer_storage(ctx, glyphs, &data);
  try {
    ids->reserve(bytes / 2 + 1);
    ids->push_back(0);
    for (size_t i = 0; i + 2 <= bytes; i += 2) {
      uint16_t id;
      memcpy(&id, data + i, 2);
      if (id != 0xFFFF) ids->push_back(id);
    }
  } catch (...) {
    return false;
  }
  std::sort(ids->begin(), ids->end());
  ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
  return true;
}

}  // namespace annot_fonts_detail

namespace afd = annot_fonts_detail;

int v_pdf_mark_annot_font(fz_context* ctx, fz_font* font) {
  if (!ctx || !font) return VK_ERR_NULL_POINTER;
  afd::AnnotFontTable* table = afd::TableOf(ctx, true);
  if (!table) return v_pdf_context_annot_slot(ctx) ? VK_ERR_NO_MEMORY : VK_ERR_INVALID_PARAMETER;
  if (table->marks.count(font)) return VK_SUCCESS;
  afd::DropUnusedMarks(ctx, table);
  fz_buffer* glyphs = nullptr;
  fz_try(ctx) glyphs = fz_new_buffer(ctx, 64);
  fz_catch(ctx) return v_pdf_status_from_error(ctx);
  try {
    table->marks.emplace(font, afd::AnnotFontMark{glyphs, {}});
  } catch (...) {
    fz_drop_buffer(ctx, glyphs);
    return VK_ERR_NO_MEMORY;
  }
  fz_keep_font(ctx, font);
  // Written with every glyph's advance: read them all at once.
  v_pdf_fill_builtin_advances(ctx, font);
  return VK_SUCCESS;
}

int v_pdf_is_annot_font(fz_context* ctx, fz_font* font) {
  afd::AnnotFontTable* table = ctx ? afd::TableOf(ctx, false) : nullptr;
  return table && font && table->marks.count(font) ? 1 : 0;
}

fz_buffer* v_pdf_annot_font_glyphs(fz_context* ctx, fz_font* font) {
  afd::AnnotFontTable* table = ctx ? afd::TableOf(ctx, false) : nullptr;
  if (!table || !font) return nullptr;
  auto it = table->marks.find(font);
  return it == table->marks.end() ? nullptr : it->second.glyphs;
}

int v_pdf_annot_font_use_glyph(fz_context* ctx, fz_font* font, uint16_t glyph) {
  afd::AnnotFontTable* table = ctx ? afd::TableOf(ctx, false) : nullptr;
  if (!table || !font) return VK_ERR_NULL_POINTER;
  auto it = table->marks.find(font);
  if (it == table->marks.end()) return VK_ERR_NULL_POINTER;
  afd::AnnotFontMark& mark = it->second;
  try {
    if (mark.listed.empty()) mark.listed.assign(0x10000, false);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  if (mark.listed[glyph]) return VK_SUCCESS;
  fz_try(ctx) fz_append_data(ctx, mark.glyphs, &glyph, sizeof glyph);
  fz_catch(ctx) return v_pdf_status_from_error(ctx);
  mark.listed[glyph] = true;
  return VK_SUCCESS;
}

void v_pdf_forget_annot_document(fz_context* ctx, pdf_document* doc) {
  afd::AnnotFontTable* table = ctx ? afd::TableOf(ctx, false) : nullptr;
  if (!table) return;
  for (auto it = table->links.begin(); it != table->links.end();)
    it = it->first.first == doc ? table->links.erase(it) : std::next(it);
}

void v_pdf_release_annot_fonts(fz_context* ctx) {
  void** slot = v_pdf_context_annot_slot(ctx);
  if (!slot || !*slot) return;
  auto* table = static_cast<afd::AnnotFontTable*>(*slot);
  for (auto& [font, mark] : table->marks) {
    fz_drop_buffer(ctx, mark.glyphs);
    fz_drop_font(ctx, font);
  }
  delete table;
  *slot = nullptr;
}

pdf_obj* v_pdf_add_cid_font(fz_context* ctx, pdf_document* doc, fz_font* font) {
  // A substitute is written as the real font it is, not as a stand-in.
  fz_font_flags_t* flags = fz_font_flags(font);
  const unsigned substitute = flags ? flags->ft_substitute : 0;
  if (flags) flags->ft_substitute = 0;
  pdf_obj* type0 = nullptr;
  fz_try(ctx) type0 = pdf_add_cid_font(ctx, doc, font);
  fz_always(ctx) if (flags) flags->ft_substitute = substitute;
  fz_catch(ctx) fz_rethrow(ctx);
  afd::AnnotFontTable* table = afd::TableOf(ctx, false);
  if (!table || !table->marks.count(font)) return type0;
  fz_try(ctx) {
    // Linked by an earlier call and not yet subset (the subset removes the
    // link and the marker): the flags below are all in place.
    auto earlier = table->links.find({doc, pdf_to_num(ctx, type0)});
    if (earlier != table->links.end() &&
        std::find(earlier->second.begin(), earlier->second.end(), font) != earlier->second.end() &&
        pdf_dict_gets(ctx, type0, afd::kGlyphListKey))
      break;
    pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, type0, PDF_NAME(DescendantFonts)), 0);
    pdf_obj* descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
    pdf_obj* file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2));
    if (!file) file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile3));
    if (!file) file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile));
    const int whole = afd::kFlagAnnot | afd::kFlagWhole;
    afd::PutFlag(ctx, type0, whole);
    afd::PutFlag(ctx, descendant, whole);
    afd::PutFlag(ctx, descriptor, whole);
    afd::PutFlag(ctx, file, whole);
    // A marker only: the list itself stays in the side table.
    afd::PutIntOnce(ctx, type0, afd::kGlyphListKey, 1);
    bool linked = true;
    try {
      std::vector<fz_font*>& fonts = table->links[{doc, pdf_to_num(ctx, type0)}];
      if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
    } catch (...) {
      linked = false;
    }
    if (!linked) fz_throw(ctx, FZ_ERROR_MEMORY, "annotation font: out of memory");
    v_pdf_forget_marks_on_drop(doc);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, type0);
    fz_rethrow(ctx);
  }
  return type0;
}

void pdf_clear_annot_font_pending(fz_context* ctx, pdf_obj* dict) {
  pdf_obj* value = pdf_dict_gets(ctx, dict, afd::kFlagKey);
  if (!pdf_is_int(ctx, value)) return;
  const int flags = pdf_to_int(ctx, value);
  if (!(flags & afd::kFlagWhole)) return;
  if (flags == afd::kFlagWhole)
    pdf_dict_dels(ctx, dict, afd::kFlagKey);
  else
    afd::PutFlag(ctx, dict, flags & ~afd::kFlagWhole);
}

fz_buffer* pdf_load_annot_font_file(fz_context* ctx, pdf_document* doc, pdf_obj* type0, pdf_obj** fontFile) {
  (void)doc;
  if (fontFile) *fontFile = nullptr;
  pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, type0, PDF_NAME(DescendantFonts)), 0);
  pdf_obj* descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
  pdf_obj* file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile));
  if (!file) file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2));
  if (!file) file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile3));
  if (!file || !pdf_is_stream(ctx, file)) return nullptr;
  afd::PutFlag(ctx, descendant, afd::kFlagAnnot);
  pdf_clear_annot_font_pending(ctx, descriptor);
  pdf_clear_annot_font_pending(ctx, file);
  fz_buffer* data = pdf_load_stream(ctx, file);
  if (fontFile) *fontFile = file;
  return data;
}

int load_ttf_from_buffer(fz_context* ctx, const uint8_t* data, size_t size, const uint16_t* glyphs, uint16_t count,
                         fz_buffer** out) {
  if (out) *out = nullptr;
  if (!ctx || !data || !glyphs || !out) return VK_ERR_NULL_POINTER;
  TtfFontHandle handle{};
  int rc = V_TtfFontObjectCreate(&handle);
  if (rc != 1) return rc;
  void* saved = nullptr;
  int64_t savedSize = 0;
  rc = V_TtfFontLoadFromBuffer(&handle, data, size, 0);
  if (rc == 1) rc = V_TtfFontSubset(&handle, glyphs, count);
  if (rc == 1) rc = V_TtfFontSaveToBuffer(&handle, &saved, &savedSize);
  if (rc == 1 && (!saved || savedSize <= 0)) rc = VK_ERR_NO_MEMORY;
  if (rc == 1) {
    fz_try(ctx) *out = fz_new_buffer_from_copied_data(ctx, static_cast<unsigned char*>(saved), size_t(savedSize));
    fz_catch(ctx) rc = VK_ERR_NO_MEMORY;
  }
  if (saved) V_GlobalFree(saved);
  V_TtfFontObjectDestroy(&handle);
  return rc;
}

int v_subset_font(fz_context* ctx, pdf_document* doc, pdf_obj* type0) {
  if (!ctx || !doc || !type0) return VK_ERR_NULL_POINTER;
  afd::AnnotFontTable* table = afd::TableOf(ctx, false);
  int num = 0;
  bool hasList = false;
  fz_try(ctx) {
    num = pdf_to_num(ctx, type0);
    hasList = table && pdf_dict_gets(ctx, type0, afd::kGlyphListKey);
  }
  fz_catch(ctx) return VK_ERR_EXCEPTION;
  // The glyph lists of every font written as this Type0.
  std::vector<fz_buffer*> lists;
  if (hasList) {
    auto link = table->links.find({doc, num});
    try {
      if (link != table->links.end())
        for (fz_font* linked : link->second)
          if (fz_buffer* glyphs = v_pdf_annot_font_glyphs(ctx, linked)) lists.push_back(glyphs);
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
  }
  fz_buffer* used = lists.empty() ? nullptr : lists.front();
  if (!used) {
    int flags = 0;
    fz_try(ctx) flags = pdf_to_int(ctx, pdf_dict_gets(ctx, type0, afd::kFlagKey));
    fz_catch(ctx) return VK_ERR_EXCEPTION;
    return flags & afd::kFlagSubset ? VK_SUCCESS : VK_ERR_NULL_POINTER;
  }

  fz_buffer* data = nullptr;
  pdf_obj* file = nullptr;
  fz_try(ctx) data = pdf_load_annot_font_file(ctx, doc, type0, &file);
  fz_catch(ctx) return VK_ERR_EXCEPTION;
  if (!data) return VK_ERR_NULL_POINTER;

  int status = VK_SUCCESS;
  fz_buffer* subset = nullptr;
  fz_buffer* toUnicode = nullptr;
  fz_font* subsetFont = nullptr;
  bool failed = false;
  fz_var(subset);
  fz_var(toUnicode);
  fz_var(subsetFont);
  // Kept out of the try block: an error must not skip their destructors.
  std::vector<uint16_t> ids;
  std::vector<std::pair<unsigned, unsigned long>> pairs;
  bool listed = true;
  for (fz_buffer* glyphs : lists) listed = listed && afd::UsedGlyphs(ctx, glyphs, &ids);
  fz_try(ctx) {
    if (!listed) fz_throw(ctx, FZ_ERROR_MEMORY, "subset: out of memory");
    unsigned char* bytes = nullptr;
    const size_t length = fz_buffer_storage(ctx, data, &bytes);
    status = load_ttf_from_buffer(ctx, bytes, length, ids.data(), uint16_t(ids.size()), &subset);
    if (status == VK_SUCCESS) {
      unsigned char* sbytes = nullptr;
      const size_t slength = fz_buffer_storage(ctx, subset, &sbytes);
      // Checked before anything changes, so a bad subset leaves all whole.
      subsetFont = fz_new_font_from_buffer(ctx, "", subset, 0, 1);
      if (!afd::CollectCmap(ctx, subsetFont, &pairs)) fz_throw(ctx, FZ_ERROR_MEMORY, "subset: out of memory");
      toUnicode = afd::WriteToUnicode(ctx, pairs);

      pdf_update_stream(ctx, doc, file, subset, 0);
      pdf_dict_put_int(ctx, file, PDF_NAME(Length1), int64_t(slength));
      if (pdf_dict_get(ctx, file, PDF_NAME(Length2))) pdf_dict_put_int(ctx, file, PDF_NAME(Length2), int64_t(slength));

      uint32_t sum = afd::TableChecksum(sbytes, slength / 2);
      char tag[8];
      for (int i = 0; i < 6; ++i) {
        tag[i] = char('A' + sum % 26);
        sum /= 26;
      }
      tag[6] = '+';
      tag[7] = 0;
      pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, type0, PDF_NAME(DescendantFonts)), 0);
      pdf_obj* descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
      const char* old = pdf_to_name(ctx, pdf_dict_get(ctx, descendant, PDF_NAME(BaseFont)));
      // An old name already tagged keeps one tag.
      if (strlen(old) > 7 && old[6] == '+') old += 7;
      char name[256];
      fz_snprintf(name, sizeof name, "%s%s", tag, old);
      pdf_dict_put_name(ctx, type0, PDF_NAME(BaseFont), name);
      pdf_dict_put_name(ctx, descendant, PDF_NAME(BaseFont), name);
      if (descriptor) pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), name);
      pdf_dict_put_drop(ctx, type0, PDF_NAME(ToUnicode), pdf_add_stream(ctx, doc, toUnicode, nullptr, 0));
    }
  }
  fz_always(ctx) {
    fz_drop_font(ctx, subsetFont);
    fz_drop_buffer(ctx, toUnicode);
    fz_drop_buffer(ctx, subset);
  }
  fz_catch(ctx) failed = true;

  // Processed whatever the subsetter said: never tried again.
  fz_try(ctx) {
    const int flags = pdf_to_int(ctx, pdf_dict_gets(ctx, type0, afd::kFlagKey));
    afd::PutFlag(ctx, type0, (flags & afd::kFlagAnnot) | afd::kFlagSubset);
    pdf_dict_dels(ctx, type0, afd::kGlyphListKey);
  }
  fz_catch(ctx) failed = true;
  table->links.erase({doc, num});
  fz_drop_buffer(ctx, data);
  return failed ? VK_ERR_EXCEPTION : status;
}
