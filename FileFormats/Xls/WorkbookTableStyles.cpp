// Built-in table styles and the TABLESTYLES record.
#include "WorkbookTableStyles.h"

#include <cstring>
#include <cwctype>
#include <new>

#include "ChartColor.h"
#include "Workbook.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

// Turns a style name into a finished XlsTableStyle through two hash tables: one maps built-in
// names to builder numbers, the other owns the styles made so far. Find tries the finished styles
// first; on a miss the builder number selects the rows that Build fills in and hands to the style
// table. ReadTableStyles sends the record's default names down the same build path and the set
// keeps plain pointers to the results. Init must run first, and the theme colours must be in place
// before a style is built, because they are resolved once and stored in its rows.
struct XlsStyleHashEntry {
  const int32_t* key;  // trimmed; the style's own name for the style table
  size_t length;
  // Set by the name table only; entries of the style table leave it 0 and use style instead.
  int32_t builder;
  XlsTableStyle* style;
  int32_t* ownKey;  // the name table's copy
  XlsStyleHashEntry* next;
};

namespace table_styles_detail {

// Must equal the size of both buckets_ arrays in the header, since Hash reduces to this range and
// FreeBuckets walks all of it.
constexpr uint32_t kBuckets = 1031;

// Keys compare without regard to case, so they hash that way too (a hash of
// the characters as written would put "tablestylemedium9" in another bucket
// than "TableStyleMedium9" and never find it).
uint32_t Hash(const int32_t* key, size_t length) {
  // Unsigned arithmetic, so long names wrap harmlessly. For "Ab" the letters count as 65 and 66:
  // 65 * 33 + 66 = 2211, and 2211 % 1031 gives bucket 149; "aB" lands there too.
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i)
    h = h * 33 + ((static_cast<uint32_t>(std::towlower(static_cast<wint_t>(key[i]))) - 32) & 0xFF);
  return h % kBuckets;
}

// Must fold case exactly as Hash does, or equal keys could sit in different buckets. The lengths
// are compared first, so the loop can index both keys, neither of which needs a terminator.
bool SameKey(const int32_t* a, size_t la, const int32_t* b, size_t lb) {
  if (la != lb) return false;
  for (size_t i = 0; i < la; ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

// Copies length characters and adds the terminator itself, so text may be a slice of a longer
// string, such as a trimmed key. The caller frees the result.
int32_t* WideCopy(const int32_t* text, size_t length) {
  auto* out = static_cast<int32_t*>(V_LocalAlloc(length + 1, sizeof(int32_t), __LINE__, __FILE__));
  if (!out) return nullptr;
  std::memcpy(out, text, length * sizeof(int32_t));
  out[length] = 0;
  return out;
}

int32_t* WideOf(const char* text) {
  const size_t n = std::strlen(text);
  auto* out = static_cast<int32_t*>(V_LocalAlloc(n + 1, sizeof(int32_t), __LINE__, __FILE__));
  if (!out) return nullptr;
  // Runs to n inclusive to carry the terminator over. The cast to uint8_t keeps a byte above 0x7F
  // from being sign-extended to a negative character.
  for (size_t i = 0; i <= n; ++i) out[i] = static_cast<uint8_t>(text[i]);
  return out;
}

// Returns null for a null or empty name as well as for an absent one; the entry stays owned by the
// table.
XlsStyleHashEntry* Lookup(XlsStyleHashEntry* const* buckets, const int32_t* name) {
  if (!name || !name[0]) return nullptr;
  const size_t length = XlsWideLength(name);
  for (XlsStyleHashEntry* e = buckets[Hash(name, length)]; e; e = e->next)
    if (SameKey(e->key, e->length, name, length)) return e;
  return nullptr;
}

// A new entry under the trimmed key; 1 with inserted 0 when it is there.
int Add(XlsStyleHashEntry** buckets, const int32_t* name, bool copyKey, XlsStyleHashEntry** added, int* inserted) {
  if (inserted) *inserted = 0;
  *added = nullptr;
  if (!name || !name[0]) return VK_ERR_INVALID_PARAMETER;
  size_t length = 0;
  const int32_t* key = XlsTrimSpaces(name, &length);
  const uint32_t bucket = Hash(key, length);
  // A duplicate is no error: the existing entry is left as it was and added stays null, which is
  // how both Insert methods know not to overwrite its value.
  for (XlsStyleHashEntry* e = buckets[bucket]; e; e = e->next)
    if (SameKey(e->key, e->length, key, length)) return VK_SUCCESS;
  // The new entry already points at the old head of the chain, but the table does not see it until
  // the bucket is updated below, so a failed key copy can simply delete it.
  auto* entry = new (std::nothrow) XlsStyleHashEntry{key, length, 0, nullptr, nullptr, buckets[bucket]};
  if (!entry) return VK_ERR_NO_MEMORY;
  // Without a copy the entry points into the caller's text, which must then live, unchanged, as
  // long as the entry does.
  if (copyKey) {
    entry->ownKey = WideCopy(key, length);
    if (!entry->ownKey) {
      delete entry;
      return VK_ERR_NO_MEMORY;
    }
    entry->key = entry->ownKey;
  }
  buckets[bucket] = entry;
  *added = entry;
  if (inserted) *inserted = 1;
  return VK_SUCCESS;
}

// ownStyles is true only for the style table. There the key points into the style's own name, so
// freeing the style ends the key too; nothing may compare keys after that point.
void FreeBuckets(XlsStyleHashEntry** buckets, bool ownStyles) {
  for (uint32_t b = 0; b < kBuckets; ++b) {
    for (XlsStyleHashEntry* e = buckets[b]; e;) {
      // Read before the entry is deleted, as the link goes with it.
      XlsStyleHashEntry* next = e->next;
      if (e->ownKey) V_LocalFree(e->ownKey, __LINE__, __FILE__);
      if (ownStyles && e->style) XlsTableStyle_Free(e->style);
      delete e;
      e = next;
    }
    buckets[b] = nullptr;
  }
}

// S(n) of the style tables: 0 is lt1, 1 is dk1, 4-9 the accents.
struct Shade {
  int slot;
  double tint;
};
// Slot -1 means no colour: Row then leaves the fill or font fields at zero.
constexpr Shade kNone{-1, 0};

uint32_t ColourOf(const XlsGlobals& globals, Shade shade) {
  // The theme array filled from the THEME record has dk1 at 0 and lt1 at 1, the reverse of the
  // style tables, so those two swap. Slots from 2 up match: S(4) reads index 4, the first accent.
  const uint32_t slot = shade.slot == 0 ? 1u : shade.slot == 1 ? 0u : static_cast<uint32_t>(shade.slot);
  uint32_t colour = globals.GetThemeColour(slot);
  Chart_TintIfSet(&colour, shade.tint);
  return colour;
}

// Appends rows to an array the caller has allocated and still owns. No bound is checked, so the
// array must have room for every Row call.
class StyleBuilder {
public:
  StyleBuilder(const XlsGlobals& globals, XlsTableStyleElement* elements) : globals_(globals), elements_(elements) {}
  // A row of a style table: element type, band, bold, fill and font.
  XlsTableStyleElement& Row(int32_t type, int32_t band, bool bold, Shade fill, Shade font) {
    // The array never moves, so a returned reference stays valid while later rows are added;
    // BuildRows relies on this for whole.
    XlsTableStyleElement& e = elements_[count_++];
    std::memset(&e, 0, sizeof(e));
    e.type = type;
    e.band = band;
    e.format = -1;
    e.bold = bold ? 1 : 0;
    if (fill.slot >= 0) {
      e.fill = 1;
      // Both fill colours get the same value.
      e.fillColour1 = e.fillColour2 = static_cast<int32_t>(ColourOf(globals_, fill));
    }
    if (font.slot >= 0) e.fontColour = static_cast<int32_t>(ColourOf(globals_, font));
    return e;
  }
  // Each side takes a pair in lines: kTsLeft is 2, so its style goes to lines[4] and its colour to
  // lines[5].
  void Border(XlsTableStyleElement& e, int side, int32_t style, Shade colour) {
    e.lines[2 * side] = style;
    e.lines[2 * side + 1] = static_cast<int32_t>(ColourOf(globals_, colour));
  }
  int32_t Count() const { return count_; }

private:
  const XlsGlobals& globals_;
  XlsTableStyleElement* elements_;
  int32_t count_ = 0;
};

constexpr Shade S(int slot, double tint = 0) { return Shade{slot, tint}; }

// The seven styles, row by row as the style tables give them.
void BuildRows(int builder, StyleBuilder& b, XlsTableStyle* style) {
  switch (builder) {
    case 0: {  // TableStyleLight1
      auto& whole = b.Row(0, 0, false, kNone, S(1));
      b.Border(whole, kTsTop, 1, S(1));
      b.Border(whole, kTsBottom, 1, S(1));
      b.Border(b.Row(1, 0, true, kNone, S(1)), kTsBottom, 2, S(1));
      b.Border(b.Row(2, 0, true, kNone, S(1)), kTsTop, 1, S(1));
      b.Row(3, 0, true, kNone, S(1));
      b.Row(4, 0, true, kNone, S(1));
      b.Row(5, 1, false, S(0, -0.1499), kNone);
      b.Row(7, 1, false, S(0, -0.1499), kNone);
      break;
    }
    case 1: {  // TableStyleLight19
      auto& whole = b.Row(0, 0, false, kNone, S(1));
      // Runs over the whole XlsTableBorder enum, 0 to 5, so the inside lines are drawn as well as
      // the outline.
      for (int side = 0; side < 6; ++side) b.Border(whole, side, 1, S(7));
      b.Border(b.Row(1, 0, true, kNone, S(1)), kTsBottom, 2, S(7));
      b.Border(b.Row(2, 0, true, kNone, S(1)), kTsTop, 6, S(7));
      b.Row(3, 0, true, kNone, S(1));
      b.Row(4, 0, true, kNone, S(1));
      b.Row(5, 1, false, S(7, 0.7999), kNone);
      b.Row(7, 1, false, S(7, 0.7999), kNone);
      break;
    }
    case 2: {  // TableStyleMedium2
      auto& whole = b.Row(0, 0, false, kNone, S(1));
      for (int side : {kTsTop, kTsBottom, kTsLeft, kTsRight, kTsInsideHorizontal})
        b.Border(whole, side, 1, S(4, 0.3999));
      b.Row(1, 0, true, S(4), S(0));
      b.Border(b.Row(2, 0, true, kNone, S(1)), kTsTop, 6, S(4));
      b.Row(3, 0, true, kNone, S(1));
      b.Row(4, 0, true, kNone, S(1));
      b.Row(5, 1, false, S(4, 0.7999), kNone);
      b.Row(7, 1, false, S(4, 0.7999), kNone);
      break;
    }
    case 3: {  // TableStyleMedium9
      auto& whole = b.Row(0, 0, false, S(4, 0.8), S(1));
      b.Border(whole, kTsInsideVertical, 1, S(0));
      b.Border(whole, kTsInsideHorizontal, 1, S(0));
      b.Border(b.Row(1, 0, true, S(4), S(0)), kTsBottom, 5, S(0));
      b.Border(b.Row(2, 0, true, S(4), S(0)), kTsTop, 5, S(0));
      b.Row(3, 0, true, S(8), S(0));
      b.Row(4, 0, true, S(4), S(0));
      b.Row(5, 1, false, S(4, 0.6), kNone);
      b.Row(7, 1, false, S(4, 0.6), kNone);
      break;
    }
    case 4: {  // TableStyleMedium20
      auto& whole = b.Row(0, 0, false, kNone, S(1));
      b.Border(whole, kTsTop, 2, S(1));
      b.Border(whole, kTsBottom, 2, S(1));
      b.Border(b.Row(1, 0, true, S(8), S(0)), kTsBottom, 2, S(1));
      b.Border(b.Row(2, 0, false, kNone, kNone), kTsTop, 6, S(1));
      b.Row(3, 0, true, S(8), S(0));
      b.Row(4, 0, true, S(8), S(0));
      b.Row(5, 1, false, S(0, -0.15), kNone);
      b.Row(7, 1, false, S(0, -0.15), kNone);
      break;
    }
    case 5: {  // PivotStyleLight16
      style->forPivots = 1;
      b.Border(b.Row(1, 0, true, S(4, 0.8), S(1)), kTsBottom, 1, S(4, 0.4));
      b.Row(2, 0, false, S(0, -0.15), kNone);
      auto& stripe = b.Row(5, 1, false, S(0, -0.15), kNone);
      b.Border(stripe, kTsLeft, 1, S(0, -0.25));
      b.Border(stripe, kTsRight, 1, S(0, -0.25));
      b.Row(7, 1, false, S(0, -0.15), kNone);
      auto& subtotal = b.Row(15, 1, true, kNone, S(1));
      b.Border(subtotal, kTsTop, 1, S(4));
      b.Border(subtotal, kTsBottom, 1, S(4));
      b.Row(18, 1, true, kNone, S(1));
      b.Border(b.Row(17, 1, true, kNone, S(1)), kTsBottom, 1, S(4, 0.4));
      b.Row(25, 1, true, kNone, S(1));
      b.Border(b.Row(24, 1, false, S(4, 0.8), kNone), kTsBottom, 1, S(4, 0.4));
      b.Border(b.Row(26, 0, false, S(4, 0.8), kNone), kTsBottom, 1, S(4, 0.4));
      b.Border(b.Row(27, 0, false, S(4, 0.8), kNone), kTsBottom, 1, S(4, 0.4));
      break;
    }
    default: {  // 6: PivotStyleMedium27
      style->forPivots = 1;
      b.Border(b.Row(0, 0, true, kNone, S(8, -0.25)), kTsBottom, 1, S(0));
      b.Row(1, 0, true, kNone, S(8, -0.25));
      b.Row(2, 0, true, S(8, 0.6), S(8, -0.25));
      b.Row(3, 0, false, S(8, 0.6), kNone);
      b.Row(6, 1, false, S(8, 0.6), kNone);
      b.Row(8, 1, true, kNone, S(1));
      b.Row(18, 1, true, kNone, S(1));
      b.Row(17, 1, true, kNone, S(1));
      b.Row(25, 1, true, S(8, 0.6), S(8, -0.25));
      b.Row(26, 0, true, S(8, 0.6), S(8, -0.25));
      break;
    }
  }
}

// The index is the builder number, shared with kElementCounts, the cases of BuildRows and the loop
// in InitBuiltInNames. Build also relies on the order: pivot styles start at 5.
const char* const kBuiltInNames[7] = {"TableStyleLight1",   "TableStyleLight19", "TableStyleMedium2",
                                      "TableStyleMedium9",  "TableStyleMedium20", "PivotStyleLight16",
                                      "PivotStyleMedium27"};
// Must match the number of Row calls in each case of BuildRows: the element array is sized from
// it, and one row more would write past the end.
const int32_t kElementCounts[7] = {7, 7, 7, 7, 7, 11, 10};

// Makes one style and passes it to the style table. Until Insert reports inserted 1 the style
// belongs to this function, which frees it on every other way out.
int Build(XlsTableStyles* set, const XlsGlobals& globals, int builder, int asDefault) {
  auto* style = new (std::nothrow) XlsTableStyle();
  if (!style) return VK_ERR_NO_MEMORY;
  int32_t* name = WideOf(kBuiltInNames[builder]);
  const int named = name ? style->SetName(name) : VK_ERR_NO_MEMORY;
  if (name) V_LocalFree(name, __LINE__, __FILE__);
  style->count = kElementCounts[builder];
  style->elements = static_cast<XlsTableStyleElement*>(
      V_LocalAllocInit(static_cast<size_t>(style->count), sizeof(XlsTableStyleElement), __LINE__, __FILE__));
  // Checked after both allocations; XlsTableStyle_Free copes with either one missing because the
  // pointers start as null.
  if (named != VK_SUCCESS || !style->elements) {
    XlsTableStyle_Free(style);
    return VK_ERR_NO_MEMORY;
  }
  StyleBuilder rows(globals, style->elements);
  BuildRows(builder, rows, style);
  if (builder == 6) {
    style->wholeFill = 1;
    style->wholeColour1 = ColourOf(globals, S(8, 0.6));
    style->wholeColour2 = ColourOf(globals, S(8, -0.25));
  }
  int inserted = 0;
  // The key is the style's own name, not a copy, so the name must not be replaced once the style
  // is in the table.
  const int status = set->styles->Insert(style->name, style, &inserted);
  // For a name already present status is VK_SUCCESS with inserted 0: the table did not take the
  // new style, so it is freed and the call still succeeds.
  if (status != VK_SUCCESS || !inserted) {
    XlsTableStyle_Free(style);
    return status;
  }
  if (asDefault) {
    // The builder number decides which default is set, not the field of the record the name came
    // from.
    if (builder >= 5) set->defaultPivot = style;
    else set->defaultTable = style;
  }
  return VK_SUCCESS;
}

// Reads count 16-bit little-endian units into a new zero-terminated array of 32-bit characters,
// which the caller frees. On failure out is null.
int ReadUnits(VKRHANDLE stream, uint16_t count, int32_t** out) {
  *out = static_cast<int32_t*>(V_LocalAlloc(size_t{count} + 1, sizeof(int32_t), __LINE__, __FILE__));
  if (!*out) return VK_ERR_NO_MEMORY;
  // The units land in the upper half of the output and are widened upwards.
  auto* units = reinterpret_cast<uint8_t*>(*out) + 2 * size_t{count} + 4;
  if (V_RedirectedRead(stream, units, count * 2) != count * 2) {
    V_LocalFree(*out, __LINE__, __FILE__);
    *out = nullptr;
    return VK_ERR_FILE_READ;
  }
  // Going upwards never overwrites a unit still to be read. With count 3 the buffer has 16 bytes
  // and the units fill bytes 10 to 15; writing character 2 covers bytes 8 to 11, whose units are
  // already used. The terminator must come last, since it covers bytes 12 to 15.
  for (uint16_t i = 0; i < count; ++i) (*out)[i] = units[2 * i] | units[2 * i + 1] << 8;
  (*out)[count] = 0;
  return VK_SUCCESS;
}

}  // namespace table_styles_detail

namespace tsd = table_styles_detail;

// Null or empty text keeps the present name and counts as success. The copy is made before the old
// name is freed, so a failed allocation also leaves the name intact.
int XlsTableStyle::SetName(const int32_t* text) {
  if (!text || !text[0]) return VK_SUCCESS;
  int32_t* copy = tsd::WideCopy(text, XlsWideLength(text));
  if (!copy) return VK_ERR_NO_MEMORY;
  if (name) V_LocalFree(name, __LINE__, __FILE__);
  name = copy;
  return VK_SUCCESS;
}

void XlsTableStyle_Free(XlsTableStyle* style) {
  if (!style) return;
  if (style->name) V_LocalFree(style->name, __LINE__, __FILE__);
  if (style->elements) V_LocalFree(style->elements, __LINE__, __FILE__);
  delete style;
}

XlsStyleNameTable::XlsStyleNameTable() { std::memset(buckets_, 0, sizeof(buckets_)); }
XlsStyleNameTable::~XlsStyleNameTable() { tsd::FreeBuckets(buckets_, false); }

int XlsStyleNameTable::Insert(const int32_t* name, int32_t builder, int* inserted) {
  XlsStyleHashEntry* entry = nullptr;
  // The key is copied because InitBuiltInNames frees its temporary name straight after the call.
  const int status = tsd::Add(buckets_, name, true, &entry, inserted);
  if (entry) entry->builder = builder;
  return status;
}

// Returns a pointer rather than the number because 0 is a valid builder; null means the name is
// not built in. The pointer lives as long as the table.
const int32_t* XlsStyleNameTable::Find(const int32_t* name) const {
  const XlsStyleHashEntry* entry = tsd::Lookup(buckets_, name);
  return entry ? &entry->builder : nullptr;
}

XlsTableStyleTable::XlsTableStyleTable() { std::memset(buckets_, 0, sizeof(buckets_)); }
XlsTableStyleTable::~XlsTableStyleTable() { tsd::FreeBuckets(buckets_, true); }

// Takes ownership of style only when a new entry is made; on a duplicate or an error the caller
// keeps it.
int XlsTableStyleTable::Insert(const int32_t* name, XlsTableStyle* style, int* inserted) {
  XlsStyleHashEntry* entry = nullptr;
  const int status = tsd::Add(buckets_, name, false, &entry, inserted);
  if (entry) entry->style = style;
  return status;
}

XlsTableStyle* XlsTableStyleTable::Find(const int32_t* name) const {
  const XlsStyleHashEntry* entry = tsd::Lookup(buckets_, name);
  return entry ? entry->style : nullptr;
}

// Frees the old contents first, so set must be a constructed object, not raw memory.
void XlsTableStyles::Init(XlsTableStyles* set, int* status) {
  XlsTableStyles_Free(set);
  *status = set->InitBuiltInNames();
  // The names table may be partly filled here while styles is still null; Find and BuildBuiltIn
  // test for that, and XlsTableStyles_Free releases it.
  if (*status != VK_SUCCESS) return;
  set->styles = new (std::nothrow) XlsTableStyleTable();
  if (!set->styles) {
    XlsTableStyles_Free(set);
    *status = VK_ERR_NO_MEMORY;
  }
}

int XlsTableStyles::InitBuiltInNames() {
  names = new (std::nothrow) XlsStyleNameTable();
  if (!names) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < 7; ++i) {
    int32_t* name = tsd::WideOf(tsd::kBuiltInNames[i]);
    if (!name) return VK_ERR_NO_MEMORY;
    const int status = names->Insert(name, i, nullptr);
    V_LocalFree(name, __LINE__, __FILE__);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// An unknown name is passed over with success, so a default that names a custom style does not
// stop the load. For that reason built means only that the call went through, not that a style
// exists.
int XlsTableStyles::BuildBuiltIn(XlsWorkbook* workbook, const int32_t* name, int asDefault, int* built) {
  if (built) *built = 0;
  if (!workbook || !workbook->globals || !names || !styles) return VK_ERR_INVALID_PARAMETER;
  const int32_t* builder = names->Find(name);
  if (builder) {
    const int status = tsd::Build(this, *workbook->globals, *builder, asDefault);
    if (status != VK_SUCCESS) return status;
  }
  if (built) *built = 1;
  return VK_SUCCESS;
}

// A null result with VK_SUCCESS means there is no such style or an argument or table was missing;
// an error status means a known style could not be built. The set owns the returned style.
XlsTableStyle* XlsTableStyles::Find(const int32_t* name, XlsWorkbook* workbook, int* status) {
  if (status) *status = VK_SUCCESS;
  if (!name || !workbook || !styles || !names) return nullptr;
  if (XlsTableStyle* style = styles->Find(name)) return style;
  if (!names->Find(name)) return nullptr;
  if (!workbook->globals) {
    if (status) *status = VK_ERR_INVALID_PARAMETER;
    return nullptr;
  }
  int built = 0;
  const int result = BuildBuiltIn(workbook, name, 0, &built);
  if (status) *status = result;
  return built && result == VK_SUCCESS ? styles->Find(name) : nullptr;
}

int XlsTableStyles::ReadTableStyles(XlsWorkbook* workbook, const BiffHeader& header) {
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  if (header.length < 20) return VK_ERR_FORMAT;
  uint8_t b[20];
  if (V_RedirectedRead(workbook->stream, b, 20) != 20) return VK_ERR_FILE_READ;
  const uint32_t ctts = static_cast<uint32_t>(b[12]) | static_cast<uint32_t>(b[13]) << 8 |
                        static_cast<uint32_t>(b[14]) << 16 | static_cast<uint32_t>(b[15]) << 24;
  const uint16_t tableChars = static_cast<uint16_t>(b[16] | b[17] << 8);
  const uint16_t pivotChars = static_cast<uint16_t>(b[18] | b[19] << 8);
  // The stored count includes 144 that are not counted here: 146 gives 2. A smaller stored count
  // comes out negative, 143 as -1.
  customCount = static_cast<int32_t>(ctts - 144);
  // Bytes of the record still unread. Each name is checked against it first, so a false length
  // cannot make the read run into the next record.
  uint32_t left = header.length - 20u;
  int32_t* names2[2] = {nullptr, nullptr};
  const uint16_t counts[2] = {tableChars, pivotChars};
  int status = VK_SUCCESS;
  // The names lie one after the other, table name first, so both are read before anything is
  // built. A zero length leaves its pointer null and takes no bytes.
  for (int i = 0; i < 2 && status == VK_SUCCESS; ++i) {
    if (counts[i] == 0) continue;
    if (left < counts[i] * 2u) {
      status = VK_ERR_FORMAT;
      break;
    }
    status = tsd::ReadUnits(workbook->stream, counts[i], &names2[i]);
    left -= counts[i] * 2u;
  }
  for (int i = 0; i < 2 && status == VK_SUCCESS; ++i) {
    if (!names2[i]) continue;
    if (!workbook->globals) {
      status = VK_ERR_INVALID_PARAMETER;
      break;
    }
    status = BuildBuiltIn(workbook, names2[i], 1, nullptr);
  }
  // Reached on success and on failure alike, so a first name is freed even when the second could
  // not be read.
  for (int32_t* name : names2)
    if (name) V_LocalFree(name, __LINE__, __FILE__);
  return status;
}

void XlsTableStyles_Free(XlsTableStyles* set) {
  if (!set) return;
  if (set->defaultTableName) V_LocalFree(set->defaultTableName, __LINE__, __FILE__);
  if (set->defaultPivotName) V_LocalFree(set->defaultPivotName, __LINE__, __FILE__);
  delete set->names;
  // Also frees the styles that defaultTable and defaultPivot point to, which is why those two are
  // not freed themselves; the reset that follows clears them.
  delete set->styles;
  *set = XlsTableStyles();
}
