// Fonts of annotations: the font factory and its records, handed to the
// outside PDF library as they lie in memory (so every offset below is fixed),
// the resolution of loose font requests with fall-backs, text shaping and the
// pdfmark form of a font's objects.
#ifndef VK_DOCWRTPDF_PDFANNOTFONT_H
#define VK_DOCWRTPDF_PDFANNOTFONT_H

#include <cstddef>
#include <cstdint>

#include "DocWrt/AccountedBuffer.h"
#include "DocWrt/AccountedBufferText.h"
#include "vkdocwrt_ttf.h"

struct VK_MATRIX;

namespace vkdrw {
class Engine;
class Font;
class FontManager;
class FontCollection;
}  // namespace vkdrw

// Font kinds of a record.
enum : int32_t { kAnnotFontComposite = 0, kAnnotFontSimple = 1 };

// Style flags of a record.
enum : uint32_t {
  kAnnotStyleItalic = 1u << 0,
  kAnnotStyleBold = 1u << 1,
  kAnnotStyleFallback = 1u << 13,  // found by the character fall-back
  kAnnotStyleShared = 1u << 16,    // drawing font and hmtx belong to another record
  kAnnotStyleShared17 = 1u << 17,
  kAnnotStyleAlways = 1u << 18,
};

// Request style byte: bit 0 italic, bit 1 bold, then three two-bit states.
enum : uint8_t { kRequestItalic = 1, kRequestBold = 2 };

struct HmtxTable {
  AccountedBuffer data;  // the font's whole hmtx table
  int32_t numberOfHMetrics;
  int32_t padding;
};
static_assert(sizeof(HmtxTable) == 88, "hmtx record");

struct UsedGlyph {
  uint32_t code;
  uint32_t lastCode;
  uint16_t glyph;
  uint16_t padding;
};
static_assert(sizeof(UsedGlyph) == 12, "used glyph");

struct GlyphBox {
  double left, top, right, bottom;
};

struct PdfFontRecord {
  AccountedBuffer name;        // CMap and object name, with its style suffix
  AccountedBuffer baseFont;    // /BaseFont and /FontName
  AccountedBuffer family;      // the key of FindOrLoadFont
  AccountedBuffer objectName;  // "{" prefix "." name "}"
  int32_t kind;
  int32_t padding324;
  vkdrw::Font* font;
  vkdrw::Engine* engine;  // the factory's, not owned
  double scale;
  HmtxTable* hmtx;
  int32_t reserved360;
  int32_t padding364;
  double emSize;
  double ascent;
  double descent;
  GlyphBox box;
  double lineGap;
  double reserved432;
  uint32_t style;
  uint32_t padding444;
  AccountedBuffer glyf;
  int32_t glyphCount;
  int32_t padding532;
  AccountedArray<uint32_t> glyphOffsets;
  AccountedArray<UsedGlyph> usedGlyphs;
  uint16_t unitsPerEm;
  TtfFontMetrics metrics;
  TtfFontHandle ttf;
  uint8_t padding783;
  int32_t ownerIndex;
  int32_t padding788;
  void* owner;
  uint32_t firstChar;
  uint32_t lastChar;
  uint64_t reserved808;

  PdfFontRecord();
  ~PdfFontRecord();

  bool HasFont() const { return font && engine; }
  const char* NameText() const;
  const char* BaseFontText() const;
  const char* FamilyText() const;
  const char* ObjectNameText() const;

  uint16_t GetGlyphId(int code);
  int AddUsedGlyph(uint32_t code, uint32_t glyph);
  uint32_t GetCodeForGlyph(uint32_t glyph);
  int EnsureTtfFont();
  int EnsureMetrics();
  double GetCapHeightRatio();
  double GetGlyphAdvance(uint32_t code, uint32_t glyph);
  int GetGlyphCount();
  int GetGlyphBox(uint32_t glyph, uint32_t code, GlyphBox* out);
  GlyphBox GetGlyphRect(uint32_t glyph, uint32_t code, GlyphBox* out, const VK_MATRIX* matrix);
  void EnsureXHeightCapHeight();
  // Units per em and the font box from head; m7 is the drawing metrics' average width.
  int LoadHeadMetrics(int32_t m7);
  int LoadGlyphOffsets();
  // The drawing font's whole file (a kernel block) and the face of the
  // record's family in it; 1, 2 when no face of a collection matches.
  int ReadFontFile(AccountedBuffer* out, int32_t* face);
  uint16_t AdvanceUnits(uint32_t glyph) const;

  // Shaping of UTF-8 text into positioned glyphs (ShapedGlyph records).
  int ShapeText(const char* text, uint64_t length, struct ShapedGlyphArray* out, uint64_t* count,
                int rightToLeft);
  // Subsets the TrueType object to the used glyphs and saves it.
  int BuildFontFile(int32_t* callerStatus, struct FontFileData* out);

  static void Destroy(int line, const char* file, PdfFontRecord* record);
};
static_assert(offsetof(PdfFontRecord, kind) == 320, "kind");
static_assert(offsetof(PdfFontRecord, font) == 328, "font");
static_assert(offsetof(PdfFontRecord, hmtx) == 352, "hmtx");
static_assert(offsetof(PdfFontRecord, reserved360) == 360, "360");
static_assert(offsetof(PdfFontRecord, emSize) == 368, "em size");
static_assert(offsetof(PdfFontRecord, box) == 392, "box");
static_assert(offsetof(PdfFontRecord, reserved432) == 432, "432");
static_assert(offsetof(PdfFontRecord, style) == 440, "style");
static_assert(offsetof(PdfFontRecord, glyf) == 448, "glyf");
static_assert(offsetof(PdfFontRecord, glyphCount) == 528, "glyph count");
static_assert(offsetof(PdfFontRecord, glyphOffsets) == 536, "loca");
static_assert(offsetof(PdfFontRecord, usedGlyphs) == 616, "used glyphs");
static_assert(offsetof(PdfFontRecord, unitsPerEm) == 696, "units per em");
static_assert(offsetof(PdfFontRecord, metrics) == 698, "metrics");
static_assert(offsetof(PdfFontRecord, ttf) == 771, "ttf handle");
static_assert(offsetof(PdfFontRecord, ownerIndex) == 784, "owner index");
static_assert(offsetof(PdfFontRecord, owner) == 792, "owner");
static_assert(offsetof(PdfFontRecord, firstChar) == 800, "first char");
static_assert(sizeof(PdfFontRecord) == 816, "font record");

struct MissingFontEntry {
  char* name;  // null for an empty name
  int32_t familyState;
  int32_t boldState;
  int32_t italicState;
  int32_t boldItalicState;
};

// A loose font request of an annotation.
struct FontRequest {
  AccountedBuffer family;
  uint64_t fontIndex;
  int32_t kind;
  uint8_t style;     // bit 0 italic, bit 1 bold, bits 2-7 bold / italic / bold-italic states
  uint8_t fallback;  // bit 6 italic dropped, bit 7 bold dropped
  uint8_t extra[2];

  FontRequest() : family(1024), fontIndex(0), kind(0), style(0), fallback(0), extra{0, 0} {}
  const char* FamilyText() const;
  void SetFamily(const char* name);
};

struct FontRecordRef {
  uint64_t index;
  int32_t kind;
};

struct PdfFontFactory {
  char tag[8];  // "PdfFont"
  vkdrw::Engine* engine;
  int32_t reserved16;
  int32_t padding20;
  double scale;
  vkdrw::FontManager* fontManager;
  vkdrw::FontCollection* collection;
  AccountedArray<PdfFontRecord*> records;
  AccountedBuffer prefix;
  void* fontMapper;
  AccountedArray<MissingFontEntry> missing;

  PdfFontFactory();
  ~PdfFontFactory();

  // A new factory with its drawing engine, registered with the resource tracker.
  static int Create(PdfFontFactory** out, int line, const char* file);
  static void Destroy(int line, const char* file, PdfFontFactory* factory);

  uint64_t Count() const { return records.Count(); }
  PdfFontRecord* Record(uint64_t index) const { return index < records.Count() ? records[index] : nullptr; }

  int EnsureEngine();
  int LoadFont(const char* family, const char* name, int kind, const uint8_t* style, uint64_t* index,
               int checkName);
  int FindOrLoadFont(const char* family, const char* name, int kind, const uint8_t* style, uint64_t* index,
                     int checkName);
  // fontTaken tells whether a failed record took the drawing font with it.
  int CreateFontRecord(vkdrw::Font* font, const char* family, const char* name, int kind, uint32_t drawStyle,
                       uint64_t* index, bool* fontTaken = nullptr);
  int GetFontVariant(FontRecordRef* ref, int wantedKind, PdfFontRecord** record);

  // Request resolution and the character fall-back.
  int ResolveRequest(FontRequest* request);
  int ResolveFamily(FontRequest* request, const char* family, int checkName);
  int TryStyledNames(FontRequest* request, const char* family, int checkName);
  int TryNameToken(FontRequest* request, const char* token, int checkName);
  int TryFamilyName(FontRequest* request, const char* family, const char* name, int checkName);
  int ResolveByFontMapper(FontRequest* request);
  MissingFontEntry* FindMissingEntry(const char* name);
  int MarkFamilyMissing(const char* name);
  int MarkStyleMissing(const char* name, MissingFontEntry* entry, const uint8_t* style);
  int FindFontForCharacter(int code, int bold, int italic, int fifth, FontRecordRef* out);
  int CreateFontFromFile(vkdrw::Font** out, const char* family, const char* path, int face, uint32_t drawStyle);
  int AddFontFromDrawingFont(vkdrw::Font* font, int kind, FontRecordRef* out, bool* fontTaken = nullptr);
  // Candidate of the installed-font search; context is a CompatibleFontSearch.
  static int CompatibleFontCallback(void* context, const char* family, const char* path, int face);

  int MakeSubsetTag(uint64_t index, const struct FontFileData* data);
};
static_assert(offsetof(PdfFontFactory, engine) == 8, "engine");
static_assert(offsetof(PdfFontFactory, scale) == 24, "scale");
static_assert(offsetof(PdfFontFactory, records) == 48, "records");
static_assert(offsetof(PdfFontFactory, prefix) == 128, "prefix");
static_assert(offsetof(PdfFontFactory, fontMapper) == 208, "mapper");
static_assert(offsetof(PdfFontFactory, missing) == 216, "missing");
static_assert(sizeof(PdfFontFactory) == 296, "font factory");

// Drawing style bits of a font: head.macStyle when it can be read, else the
// drawing library's style.
uint32_t GetFontStyleBits(vkdrw::Engine* engine, vkdrw::Font* font);
// Does the drawing font carry the requested family (with the classic
// Helvetica / Times / Courier equivalents)? Unreadable names match.
bool FontNameMatches(vkdrw::Font* font, const char* requested);
const char* PdfFontFamilyAlias(const char* name);
int GetFontFileStyle(const char* path, int face, int32_t* style);

// Context of the installed-font search for one character.
struct CompatibleFontSearch {
  uint32_t wantedStyle;  // bold 1, italic 2
  uint8_t fifth;
  vkdrw::Font* best;
  int32_t bestScore;
  PdfFontFactory* factory;
};

// One shaped glyph: positions count 64 units per em.
struct ShapedGlyph {
  uint16_t glyph;
  uint8_t flags;  // 0x10 glyph and cluster, 0x04 positions, 0x08 extents
  uint8_t zero;
  int32_t character;  // the cluster's single character, else -1
  uint32_t cluster;   // byte offset of the cluster
  uint8_t reserved[28];
  double xAdvance, yAdvance, xOffset, yOffset;
  float xBearing, yBearing, width, height;
};
static_assert(sizeof(ShapedGlyph) == 88, "shaped glyph");
enum : uint8_t { kShapedGlyph = 0x10, kShapedPositions = 0x04, kShapedExtents = 0x08 };

struct ShapedGlyphArray : AccountedArray<ShapedGlyph> {
  ShapedGlyphArray() : AccountedArray<ShapedGlyph>(64) {}
};

// A font file to embed: a kernel block (V_GlobalFree) and its size twice.
struct FontFileData {
  void* bytes;
  uint64_t size;
  uint64_t size2;
};

// pdfmark text (the buffer must hold text: NUL-terminated, valid flag).
namespace PdfMark {
int PutStringData(AccountedBuffer* buffer, const char* name, const uint8_t* bytes, uint64_t length);
int AppendNumber(AccountedBuffer* buffer, double value);
void AppendKeyNumber(AccountedBuffer* buffer, const char* key, double value);
int AppendUnicodeHex(AccountedBuffer* buffer, uint32_t code);
int MakeObjectName(AccountedBuffer* out, const AccountedBuffer* base, const char* suffix);
int DeclareNamedObject(AccountedBuffer* buffer, AccountedBuffer* name, const AccountedBuffer* base,
                       const char* suffix, const char* type);
int AppendObjDef(AccountedBuffer* buffer, const char* name, const char* type);
int AppendBfcharBlock(AccountedBuffer* cmap, int count, const AccountedBuffer* entries);
int AppendBfrangeBlock(AccountedBuffer* cmap, int count, const AccountedBuffer* entries);
int WriteFontObjects(AccountedBuffer* buffer, PdfFontRecord* record, const uint8_t* fontFile, uint64_t length);
int WriteSimpleWidths(AccountedBuffer* buffer, PdfFontRecord* record);
bool IsLatinCode(uint32_t code);
}  // namespace PdfMark

// Text of a text buffer ("" while it holds nothing).
inline const char* BufferText(const AccountedBuffer& b) {
  return b.data ? static_cast<const char*>(b.data) : "";
}
// Replaces a text buffer's contents; 1, or the buffer's status.
int SetBufferText(AccountedBuffer* b, const char* text, size_t length);
int SetBufferText(AccountedBuffer* b, const char* text);

#endif
