/*
 * Finds, creates and releases the drawing fonts that annotation text uses. FindOrLoadFont answers
 * from the record list when family and kind match; otherwise it makes sure there is an engine and
 * has LoadFont create a drawing font, check its name and style, and pass it to CreateFontRecord,
 * which fills a record and appends it. GetFontVariant derives a record of the other kind that
 * borrows the drawing font and hmtx table of its source, and the shared flag keeps
 * PdfFontRecord::Destroy from releasing them twice. A status of 1 means success throughout.
 */
#include "PdfAnnotFont.h"

#include <cmath>
#include <cstring>
#include <new>

#include "CompatibleFonts.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

constexpr uint32_t kTableHead = 0, kTableHhea = 1, kTableHmtx = 7;
// Fonts are created at this size and their metrics divided by it, so records hold fractions of the
// em: an ascent of 10.8 becomes 0.9.
constexpr double kEmSize = 12.0;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool Contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// "{" prefix "." name "}"
int BuildObjectName(AccountedBuffer* out, const AccountedBuffer& prefix, const char* name) {
  // The appends are not checked one by one; the buffer's valid flag is tested once at the end.
  // With the default prefix, "Arial0" gives "{DocWrtFontFactory.Arial0}".
  out->length = 0;
  out->AppendText("{", 1);
  out->AppendText(BufferText(prefix), prefix.length);
  out->AppendText(".", 1);
  out->AppendText(name, std::strlen(name));
  out->AppendText("}", 1);
  return out->valid ? 1 : (out->status ? out->status : VK_ERR_NO_MEMORY);
}

// Reads a whole font table of the drawing font into the buffer.
int ReadHmtx(vkdrw::Engine* engine, vkdrw::Font* font, HmtxTable* hmtx) {
  uint8_t raw[2] = {0, 0};
  uint32_t got = 2;
  // Offset 34 of hhea is numberOfHMetrics, a big-endian 16-bit value.
  int rc = font->GetFontData(engine, kTableHhea, 34, raw, &got);
  if (rc != 1) return rc;
  if (got < 2) return VK_ERR_TTF_SHORT_DATA;
  hmtx->numberOfHMetrics = Be16(raw);
  uint32_t size = 0;
  // A call without a buffer asks for the table size only; the second call reads the data. A size
  // of 0 skips the read and is refused by the length check below.
  rc = font->GetFontData(engine, kTableHmtx, 0, nullptr, &size);
  if (rc != 1) return rc;
  if (size) {
    rc = hmtx->data.Resize(size);
    if (rc != 1) return rc;
    uint32_t read = size;
    rc = font->GetFontData(engine, kTableHmtx, 0, hmtx->data.Bytes(), &read);
    if (rc != 1) return rc;
    hmtx->data.length = read < size ? read : size;
  }
  // Each full metric takes 4 bytes (advance and left bearing), so 3 metrics need at least 12
  // bytes, and a table with less than one metric is refused.
  if (hmtx->data.length < 4 || hmtx->data.length < 4ull * uint64_t(hmtx->numberOfHMetrics))
    return VK_ERR_TTF_HMTX;
  return 1;
}

// Style flags of a record from drawing style bits (bold 1, italic 2,
// underline 4, strike-out 8).
uint32_t StyleFlags(uint32_t draw) {
  // The bit order differs between the two sides: bold is bit 0 in drawing styles but bit 1 in
  // records. Three two-bit states follow for bold, italic and bold italic, 1 for yes and 2 for no.
  // Bold alone gives 0x02 + 0x04 + 0x20 + 0x80 plus bit 18, or 0x400A6.
  const bool bold = draw & 1, italic = draw & 2;
  uint32_t f = kAnnotStyleAlways;
  if (italic) f |= kAnnotStyleItalic;
  if (bold) f |= kAnnotStyleBold;
  f |= (bold ? 1u : 2u) << 2;
  f |= (italic ? 1u : 2u) << 4;
  f |= (bold && italic ? 1u : 2u) << 6;
  if (draw & 4) f |= 1u << 8;
  if (draw & 8) f |= 1u << 11;
  return f;
}

// The style suffix a font name gets for a bold or italic record.
const char* StyleSuffix(const char* name, bool bold, bool italic) {
  // Adds only what the name does not already say, with a case-sensitive search: "Arial,Bold" for a
  // bold italic font gets ",Italic". Null means nothing to add.
  const bool hasBold = Contains(name, "Bold"), hasItalic = Contains(name, "Italic");
  if (bold && italic) {
    if (hasBold) return hasItalic ? nullptr : ",Italic";
    return hasItalic ? ",Bold" : ",BoldItalic";
  }
  if (bold) return hasBold ? nullptr : ",Bold";
  if (italic) return hasItalic ? nullptr : ",Italic";
  return nullptr;
}

template <typename T>
T* NewTracked(int line, const char* file) {
  // Raw memory comes first, then the constructor in place, then registration with the resource
  // tracker. DeleteTracked undoes these steps in reverse order, so objects made here must be
  // released there and not with delete.
  void* memory = V_LocalAlloc(1, sizeof(T), line, file);
  if (!memory) return nullptr;
  T* object = new (memory) T();
  V_ResourceAdd(4, object, line, file);
  return object;
}

template <typename T>
void DeleteTracked(T* object, int line, const char* file) {
  if (!object) return;
  V_ResourceRemove(4, object, line, file);
  object->~T();
  V_LocalFree(object, line, file);
}

}  // namespace

int SetBufferText(AccountedBuffer* b, const char* text, size_t length) {
  // Dropping the length first makes the append a replacement. Null text gives an empty string, and
  // a buffer that is already invalid reports its own status.
  b->length = 0;
  if (!b->valid) return b->status ? b->status : VK_ERR_NO_MEMORY;
  if (!b->AppendText(text ? text : "", text ? length : 0)) return b->status ? b->status : VK_ERR_NO_MEMORY;
  return 1;
}

int SetBufferText(AccountedBuffer* b, const char* text) { return SetBufferText(b, text, text ? std::strlen(text) : 0); }

PdfFontFactory::PdfFontFactory()
    : tag{'P', 'd', 'f', 'F', 'o', 'n', 't', 0},
      engine(nullptr),
      reserved16(3),
      padding20(0),
      scale(0.75),
      fontManager(nullptr),
      collection(nullptr),
      records(16, true),
      prefix(1024),
      fontMapper(nullptr),
      missing(16) {
  SetBufferText(&prefix, "DocWrtFontFactory");
}

PdfFontFactory::~PdfFontFactory() {
  // Only the names of the missing-font list are freed here. Records, engine, collection and mapper
  // are released by Destroy, so a factory has to end through that method.
  for (uint64_t i = 0; i < missing.Count(); ++i)
    if (missing[i].name) V_LocalFree(missing[i].name, VK_SRC);
}

int PdfFontFactory::Create(PdfFontFactory** out, int line, const char* file) {
  if (!out) return VK_ERR_NULL_POINTER;
  *out = NewTracked<PdfFontFactory>(line, file);
  if (!*out) return VK_ERR_NO_MEMORY;
  // The constructor cannot return a status, so a failed prefix shows only in this flag. On each
  // failure path *out is set back to null.
  if (!(*out)->prefix.valid) {
    Destroy(line, file, *out);
    *out = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  int rc = (*out)->EnsureEngine();
  if (rc != 1) {
    Destroy(line, file, *out);
    *out = nullptr;
  }
  return rc;
}

void PdfFontFactory::Destroy(int line, const char* file, PdfFontFactory* factory) {
  if (!factory) return;
  // Variants share their source's font: release them before any source.
  for (uint64_t i = factory->records.Count(); i-- > 0;) {
    // A variant is appended after its source, so counting down reaches the variant first. Testing
    // before the decrement lets the unsigned index stop at 0 without wrapping.
    PdfFontRecord::Destroy(line, file, factory->records[i]);
    factory->records[i] = nullptr;
  }
  if (factory->collection && factory->fontManager) factory->fontManager->DisposeFontCollection(factory->collection);
  factory->collection = nullptr;
  // The engine goes after the records, because they dispose of their fonts through it.
  if (factory->engine) V_Drw_Destroy(factory->engine);
  factory->engine = nullptr;
  if (factory->fontMapper) FontMapperDestroy(factory->fontMapper);
  factory->fontMapper = nullptr;
  DeleteTracked(factory, line, file);
}

int PdfFontFactory::EnsureEngine() {
  if (engine) return 1;
  vkdrw::Engine* created = nullptr;
  const int32_t kind = V_Drw_GetDefaultEngine();
  int rc = V_Drw_Create(kind, &created);
  if (rc != 1) return rc;
  if (!created) return VK_ERR_NULL_POINTER;
  engine = created;
  if (engine->GetEngineKind() == vkdrw::EngineKindRaster) engine->Slot61(72.0);
  const double dpi = engine->GetDpi();
  // Converts device units to points: 96 dpi gives 0.75. A dpi near zero falls back to the same
  // 0.75 and avoids the division.
  scale = std::fabs(dpi) < 0.001 ? 0.75 : 72.0 / dpi;
  return 1;
}

bool FontNameMatches(vkdrw::Font* font, const char* requested) {
  if (!font || !requested) return true;
  const size_t want = std::strlen(requested);
  const size_t size = (want + 2 > 1024 ? want + 2 : 1024) + 1024;
  char* name = static_cast<char*>(V_LocalAlloc(1, size, VK_SRC));
  if (!name) return true;
  bool match = true;
  if (font->GetFamilyName(name, static_cast<int32_t>(size)) == 1) {
    name[size - 1] = 0;
    // The equivalents work in one direction: a request for "Helvetica" accepts Arial, but a
    // request for "Arial" does not accept Helvetica. A failed allocation counts as a match, like
    // an unreadable name.
    match = std::strcmp(name, requested) == 0 ||
            (std::strcmp(requested, "Helvetica") == 0 &&
             (std::strcmp(name, "Microsoft Sans Serif") == 0 || std::strcmp(name, "Arial") == 0)) ||
            (std::strcmp(requested, "Times") == 0 && std::strcmp(name, "Times New Roman") == 0) ||
            (std::strcmp(requested, "Courier") == 0 && std::strcmp(name, "Courier New") == 0);
  }
  V_LocalFree(name, VK_SRC);
  return match;
}

uint32_t GetFontStyleBits(vkdrw::Engine* engine, vkdrw::Font* font) {
  if (!font) return 0;
  uint8_t mac[2] = {0, 0};
  uint32_t got = 2;
  // Offset 44 of head is macStyle, with bold, italic and underline in bits 0 to 2, the same order
  // as the drawing style bits.
  if (font->GetFontData(engine, kTableHead, 44, mac, &got) == 1 && got == 2) {
    const uint16_t v = Be16(mac);
    return (v & 1 ? 1u : 0u) | (v & 2 ? 2u : 0u) | (v & 4 ? 4u : 0u);
  }
  return font->GetStyle();
}

int PdfFontFactory::LoadFont(const char* familyText, const char* name, int kind, const uint8_t* style,
                             uint64_t* index, int checkName) {
  if (!familyText || !name || !style || !index) return VK_ERR_NULL_POINTER;
  if (!engine) return VK_ERR_NULL_POINTER;
  // "Arial,Bold" asks the drawing library for "Arial" and keeps the whole text as the key.
  const char* comma = std::strchr(familyText, ',');
  // Declared outside the branch because drawFamily may point into it until the end of the method.
  AccountedBuffer part(16);
  if (comma) {
    int rc = SetBufferText(&part, familyText, size_t(comma - familyText));
    if (rc != 1) return rc;
  }
  const char* drawFamily = comma ? BufferText(part) : familyText;
  const uint32_t drawStyle = (*style & kRequestBold ? 1u : 0u) | (*style & kRequestItalic ? 2u : 0u);
  vkdrw::Font* font = nullptr;
  int rc = engine->CreateFont(&font, nullptr, drawFamily, drawStyle, kEmSize);
  if (rc != 1) return rc;
  if (!font) return VK_ERR_NULL_POINTER;
  // The drawing library may substitute another font. Status 4 reports a different family and 3 a
  // different style; in both cases the font is disposed of and no record is made.
  if (checkName && !FontNameMatches(font, drawFamily)) {
    engine->DisposeObject(font);
    return 4;
  }
  if (GetFontStyleBits(engine, font) != drawStyle) {
    engine->DisposeObject(font);
    return 3;
  }
  bool taken = false;
  rc = CreateFontRecord(font, familyText, name, kind, drawStyle, index, &taken);
  // Once the record has taken the font, a failure inside CreateFontRecord has already disposed of
  // it, and a second disposal here would free it twice.
  if (rc != 1 && !taken) engine->DisposeObject(font);
  return rc;
}

int PdfFontFactory::FindOrLoadFont(const char* familyText, const char* name, int kind, const uint8_t* style,
                                   uint64_t* index, int checkName) {
  if (!familyText || !name || !style || !index) return VK_ERR_NULL_POINTER;
  for (uint64_t i = 0; i < records.Count(); ++i) {
    const PdfFontRecord* r = records[i];
    // The key is the whole family text plus the kind, so "Arial" and "Arial,Bold" are separate
    // records.
    if (r && r->kind == kind && std::strcmp(r->FamilyText(), familyText) == 0) {
      *index = i;
      return 1;
    }
  }
  *index = ~uint64_t(0);
  int rc = EnsureEngine();
  if (rc != 1) return rc;
  return LoadFont(familyText, name, kind, style, index, checkName);
}

int PdfFontFactory::CreateFontRecord(vkdrw::Font* font, const char* familyText, const char* name, int kind,
                                     uint32_t drawStyle, uint64_t* index, bool* fontTaken) {
  if (fontTaken) *fontTaken = false;
  if (!font || !familyText || !name || !index) return VK_ERR_NULL_POINTER;
  PdfFontRecord* r = NewTracked<PdfFontRecord>(VK_SRC);
  if (!r) return VK_ERR_NO_MEMORY;
  r->kind = kind;
  int rc = SetBufferText(&r->family, familyText);
  if (rc == 1) rc = SetBufferText(&r->baseFont, name);
  if (rc == 1) rc = SetBufferText(&r->name, name);
  // A composite font's name gets a "0" when family and name end in the same character or either is
  // empty: "Arial" with "Arial" gives "Arial0", while "Arial,Bold" with "Arial" stays "Arial".
  if (rc == 1 && kind == kAnnotFontComposite) {
    const size_t fl = std::strlen(familyText), nl = std::strlen(name);
    if (fl == 0 || nl == 0 || familyText[fl - 1] == name[nl - 1])
      rc = r->name.AppendText("0", 1) ? 1 : VK_ERR_NO_MEMORY;
  }
  // Built before the style suffix is added, so the object name stays without it: the name may
  // become "Arial0,Bold" while the object name keeps "Arial0".
  if (rc == 1) rc = BuildObjectName(&r->objectName, prefix, r->NameText());
  if (rc != 1) {
    // The record has no font yet, so this leaves the drawing font with the caller, and fontTaken
    // stays false.
    PdfFontRecord::Destroy(VK_SRC, r);
    return rc;
  }
  vkdrw::FontMetrics m = font->GetMetrics(engine, 72.0);
  // Descent is stored as a negative number, below the baseline. With ascent 10.8, descent 2.4 and
  // height 13.8 the record gets 0.9, -0.2 and a line gap of 0.05.
  r->ascent = m.ascent / kEmSize;
  r->descent = -m.descent / kEmSize;
  r->lineGap = (m.height - m.ascent - m.descent) / kEmSize;
  r->reserved432 = m.reserved4 / kEmSize;
  r->style = StyleFlags(drawStyle);
  const char* suffix = StyleSuffix(r->NameText(), drawStyle & 1, drawStyle & 2);
  if (suffix && r->name.valid) r->name.AppendText(suffix, std::strlen(suffix));
  // From here on the record owns the drawing font.
  r->font = font;
  r->engine = engine;
  r->scale = scale;
  if (fontTaken) *fontTaken = true;
  r->hmtx = NewTracked<HmtxTable>(VK_SRC);
  rc = r->hmtx ? ReadHmtx(engine, font, r->hmtx) : VK_ERR_NO_MEMORY;
  if (rc == 1) rc = r->LoadHeadMetrics(m.avgCharWidth);
  // Appended last, so a record whose tables could not be read does not enter the list.
  if (rc == 1) rc = records.Append(r);
  if (rc != 1) {
    PdfFontRecord::Destroy(VK_SRC, r);
    return rc;
  }
  *index = records.Count() - 1;
  return 1;
}

int PdfFontFactory::GetFontVariant(FontRecordRef* ref, int wantedKind, PdfFontRecord** record) {
  if (!ref || !record) return VK_ERR_NULL_POINTER;
  // A null *record means the source is looked up by ref->index. On success both ref and *record
  // describe the record found or made.
  PdfFontRecord* source = *record;
  if (!source) {
    source = Record(ref->index);
    if (!source) return VK_ERR_INDEX_RANGE;
  }
  for (uint64_t i = 0; i < records.Count(); ++i) {
    PdfFontRecord* r = records[i];
    // The source itself is also a candidate, so asking for the kind it already has returns it, or
    // an earlier equal record, without a copy.
    if (r && r->kind == wantedKind && std::strcmp(r->FamilyText(), source->FamilyText()) == 0) {
      ref->index = i;
      ref->kind = wantedKind;
      *record = r;
      return 1;
    }
  }
  PdfFontRecord* v = NewTracked<PdfFontRecord>(VK_SRC);
  if (!v) return VK_ERR_NO_MEMORY;
  v->kind = wantedKind;
  int rc = SetBufferText(&v->name, source->NameText(), source->name.length);
  if (rc == 1) {
    // The last character keeps the two names apart: for a simple font "Arial0" loses its zero and
    // "Arial" becomes "Arial1"; for a composite font "Arial" becomes "Arial0". The shortened text
    // is terminated again by hand.
    if (wantedKind == kAnnotFontSimple) {
      if (v->name.length && BufferText(v->name)[v->name.length - 1] == '0') {
        v->name.Bytes()[--v->name.length] = 0;
      } else if (!v->name.AppendText("1", 1)) {
        rc = VK_ERR_NO_MEMORY;
      }
    } else if (!v->name.AppendText("0", 1)) {
      rc = VK_ERR_NO_MEMORY;
    }
  }
  if (rc == 1) rc = SetBufferText(&v->baseFont, source->BaseFontText(), source->baseFont.length);
  if (rc == 1) rc = SetBufferText(&v->family, source->FamilyText(), source->family.length);
  // Glyph data the source has already loaded is copied, not borrowed, since each record's buffers
  // end with that record.
  if (rc == 1 && source->glyf.length) rc = v->glyf.AppendBytes(source->glyf.data, source->glyf.length);
  if (rc == 1 && source->glyphOffsets.Count()) {
    rc = v->glyphOffsets.Resize(source->glyphOffsets.Count());
    if (rc == 1)
      std::memcpy(v->glyphOffsets.Items(), source->glyphOffsets.Items(), source->glyphOffsets.Count() * 4);
  }
  if (rc == 1) rc = BuildObjectName(&v->objectName, prefix, v->NameText());
  if (rc != 1) {
    PdfFontRecord::Destroy(VK_SRC, v);
    return rc;
  }
  // Font and hmtx are borrowed only after the steps that can fail, so the Destroy above cannot
  // touch the source's objects.
  v->font = source->font;
  v->engine = source->engine;
  v->hmtx = source->hmtx;
  // The shared flag must be set before the append below: if that fails, Destroy sees the flag and
  // leaves the borrowed font and table alone.
  v->style = (source->style & ~kAnnotStyleShared17) | kAnnotStyleShared | kAnnotStyleAlways;
  v->scale = source->scale;
  v->emSize = source->emSize;
  v->reserved360 = source->reserved360;
  v->ascent = source->ascent;
  v->descent = source->descent;
  v->box = source->box;
  v->lineGap = source->lineGap;
  v->reserved432 = source->reserved432;
  v->metrics = source->metrics;
  v->glyphCount = source->glyphCount;
  v->unitsPerEm = source->unitsPerEm;
  rc = records.Append(v);
  if (rc != 1) {
    PdfFontRecord::Destroy(VK_SRC, v);
    return rc;
  }
  ref->index = records.Count() - 1;
  ref->kind = wantedKind;
  *record = v;
  return 1;
}

void PdfFontRecord::Destroy(int line, const char* file, PdfFontRecord* record) {
  if (!record) return;
  // Only an unshared record disposes of its drawing font and hmtx table. The second branch covers
  // an unshared record that has a table but no font.
  if (record->HasFont() && !(record->style & kAnnotStyleShared)) {
    record->engine->DisposeObject(record->font);
    DeleteTracked(record->hmtx, VK_SRC);
  } else if (!record->font && record->hmtx && !(record->style & kAnnotStyleShared)) {
    DeleteTracked(record->hmtx, VK_SRC);
  }
  // Cleared before the destructor runs, so it finds neither pointer.
  record->font = nullptr;
  record->hmtx = nullptr;
  // The TrueType object is not shared between variants, so it is destroyed whatever the style
  // flags say, provided the handle carries its magic value and an object.
  if (record->ttf.magic == TTF_HANDLE_MAGIC && record->ttf.object) V_TtfFontObjectDestroy(&record->ttf);
  DeleteTracked(record, line, file);
}
