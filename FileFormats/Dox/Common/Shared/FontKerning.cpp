// The font's own pair adjustments ('kern' feature of GPOS, else the old
// 'kern' table) for the Latin-1, Greek and Cyrillic letters, read once per
// face and style and kept read-only after, so that pages drawn on many
// threads share them.
#include "FontKerning.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "DrawText.h"
#include "vkdrw_objects.h"

// One held face, found again by name and style. It does not change once it is in the shared list,
// which is why threads may read it without the lock. The pair matrix has a row for the first code
// and a column for the second: 464 x 464 entries of two bytes, about 430 KB a face.
struct FontKerningFace {
  char face[128];
  // Bit 0 is set from weight 700 up, bit 1 for italic, so bold italic is 3.
  int32_t style;
  // Units per em from the 'head' table, or 0 when there is none; PairPx then answers 0 rather than
  // divide by it.
  int32_t upem;
  // False when no pair has an adjustment. The matrix is then empty, so this must be tested before
  // indexing it.
  bool any;
  std::vector<int16_t> pairs;  // kKernCodes x kKernCodes, design units
};

namespace {

// The codes kerned, in slot order: 32..255, Greek 0x370..0x3FF, Cyrillic 0x400..0x45F.
struct KernBlock {
  uint32_t first, count;
};
// The blocks start at slots 0, 224 and 368. BuildFace lists its codes in this same order, so
// KernSlot and the glyph array agree only while both walk this table.
constexpr KernBlock kKernBlocks[] = {{0x20, 0xE0}, {0x370, 0x90}, {0x400, 0x60}};
constexpr uint32_t KernCodes() {
  uint32_t n = 0;
  for (const KernBlock& b : kKernBlocks) n += b.count;
  return n;
}
// 224 + 144 + 96 = 464 slots.
constexpr uint32_t kKernCodes = KernCodes();

// The code's slot, or -1 for a code not kerned.
int32_t KernSlot(uint32_t code) {
  // Adds up the sizes of the blocks passed over. Code 0x391 skips the 224 of the first block and
  // lies 33 into the second, so its slot is 257.
  int32_t base = 0;
  for (const KernBlock& b : kKernBlocks) {
    if (code >= b.first && code - b.first < b.count) return base + static_cast<int32_t>(code - b.first);
    base += static_cast<int32_t>(b.count);
  }
  return -1;
}

// Held faces are not evicted, since callers keep plain pointers to them; once the list is full, a
// new face gets null and is set without kerning.
constexpr size_t kMaxFaces = 64;
constexpr uint32_t kMaxFontBytes = 64u << 20;


// A view of big-endian font data that it does not own. A read past the end gives 0 instead of
// failing, so the table readers below can follow offsets from a damaged font without testing each
// one.
struct Bytes {
  const uint8_t* p;
  size_t n;
  // Written with a subtraction because at + len could wrap for a huge offset.
  bool Has(size_t at, size_t len) const { return at <= n && len <= n - at; }
  uint16_t U16(size_t at) const { return Has(at, 2) ? static_cast<uint16_t>(p[at] << 8 | p[at + 1]) : 0; }
  int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) const {
    return Has(at, 4) ? (static_cast<uint32_t>(p[at]) << 24 | static_cast<uint32_t>(p[at + 1]) << 16 |
                         static_cast<uint32_t>(p[at + 2]) << 8 | p[at + 3])
                      : 0;
  }
};

// Clears the lowest set bit on each turn. In a GPOS value format each set bit stands for one
// 16-bit field, so this count gives the size of a value record.
int32_t Popcount(uint32_t v) {
  int32_t n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

// The coverage index of glyph g, or -1.
int32_t CoverageIndex(const Bytes& b, size_t at, uint16_t g) {
  // Format 1 is a sorted glyph list, where the position found is the index. Format 2 holds glyph
  // ranges with the index of their first glyph: for a range 10..20 starting at index 5, glyph 12
  // has index 7.
  const uint16_t format = b.U16(at);
  const uint16_t count = b.U16(at + 2);
  if (format == 1) {
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
      const int32_t mid = (lo + hi) / 2;
      const uint16_t v = b.U16(at + 4 + 2 * static_cast<size_t>(mid));
      if (v == g) return mid;
      if (v < g) lo = mid + 1; else hi = mid - 1;
    }
  } else if (format == 2) {
    for (uint32_t r = 0; r < count; ++r) {
      const size_t rec = at + 4 + 6 * static_cast<size_t>(r);
      if (!b.Has(rec, 6)) break;
      if (g >= b.U16(rec) && g <= b.U16(rec + 2)) return b.U16(rec + 4) + (g - b.U16(rec));
    }
  }
  return -1;
}

// The glyph's class from a class definition table. A glyph that is not listed belongs to class 0,
// which is a real class and not an error.
uint16_t ClassOf(const Bytes& b, size_t at, uint16_t g) {
  const uint16_t format = b.U16(at);
  if (format == 1) {
    const uint16_t start = b.U16(at + 2), count = b.U16(at + 4);
    return g >= start && g - start < count ? b.U16(at + 6 + 2 * static_cast<size_t>(g - start)) : 0;
  }
  if (format == 2) {
    const uint16_t count = b.U16(at + 2);
    for (uint32_t r = 0; r < count; ++r) {
      const size_t rec = at + 4 + 6 * static_cast<size_t>(r);
      if (!b.Has(rec, 6)) break;
      if (g >= b.U16(rec) && g <= b.U16(rec + 2)) return b.U16(rec + 4);
    }
  }
  return 0;
}

// One pair-adjustment subtable: fills the pairs it covers that no earlier
// subtable of the lookup covered (done marks them).
void PairSubtable(const Bytes& b, size_t at, const uint16_t* glyphs, FontKerningFace* k, std::vector<uint8_t>& done) {
  const uint16_t format = b.U16(at);
  const size_t coverage = at + b.U16(at + 2);
  const uint16_t vf1 = b.U16(at + 4), vf2 = b.U16(at + 6);
  // Two bytes for each field present. With a first value format of 0x5 the record has two fields,
  // 4 bytes, and the x advance (bit 0x4) comes after one earlier field, at byte 2.
  const size_t size1 = 2 * static_cast<size_t>(Popcount(vf1 & 0xFF)), size2 = 2 * static_cast<size_t>(Popcount(vf2 & 0xFF));
  const bool advance = (vf1 & 0x4) != 0;
  const size_t advanceAt = 2 * static_cast<size_t>(Popcount(vf1 & 0x3));
  // A class-pair subtable's second classes, found once per code.
  std::vector<uint16_t> second;
  // Without this the class lookup would run again for every first code.
  if (format == 2) {
    const size_t class2At = at + b.U16(at + 10);
    second.resize(kKernCodes);
    for (uint32_t c = 0; c < kKernCodes; ++c) second[c] = glyphs[c] ? ClassOf(b, class2At, glyphs[c]) : 0;
  }
  for (uint32_t a = 0; a < kKernCodes; ++a) {
    if (!glyphs[a]) continue;
    const int32_t index = CoverageIndex(b, coverage, glyphs[a]);
    if (index < 0) continue;
    if (format == 1) {
      // The coverage index picks the first glyph's own list of second glyphs.
      if (index >= b.U16(at + 8)) continue;
      const size_t set = at + b.U16(at + 10 + 2 * static_cast<size_t>(index));
      const uint16_t count = b.U16(set);
      const size_t record = 2 + size1 + size2;
      for (uint32_t c = 0; c < kKernCodes; ++c) {
        const size_t slot = a * kKernCodes + c;
        if (!glyphs[c] || done[slot]) continue;
        // Second glyphs are sorted: a binary search.
        int32_t lo = 0, hi = count - 1, found = -1;
        while (lo <= hi) {
          const int32_t mid = (lo + hi) / 2;
          const uint16_t v = b.U16(set + 2 + record * static_cast<size_t>(mid));
          if (v == glyphs[c]) { found = mid; break; }
          if (v < glyphs[c]) lo = mid + 1; else hi = mid - 1;
        }
        if (found < 0) continue;
        // Marked even when the value has no x advance or is zero: the first subtable that covers a
        // pair settles it, and later ones of the lookup must not add to it.
        done[slot] = 1;
        // Added rather than stored, because an earlier lookup may have adjusted the same pair.
        if (advance) k->pairs[slot] = static_cast<int16_t>(k->pairs[slot] + b.S16(set + 2 + record * found + 2 + advanceAt));
      }
    } else if (format == 2) {
      const size_t class1At = at + b.U16(at + 8);
      const uint16_t class1Count = b.U16(at + 12), class2Count = b.U16(at + 14);
      const uint16_t c1 = ClassOf(b, class1At, glyphs[a]);
      if (c1 >= class1Count) continue;
      const size_t record = size1 + size2;
      for (uint32_t c = 0; c < kKernCodes; ++c) {
        const size_t slot = a * kKernCodes + c;
        if (!glyphs[c] || done[slot]) continue;
        const uint16_t c2 = second[c];
        if (c2 >= class2Count) continue;
        // Any second class within the count is covered, class 0 included, so a covered first glyph
        // settles nearly its whole row here.
        done[slot] = 1;
        // The values form a class1 x class2 matrix after a 16-byte header. With 5 second classes
        // and 2-byte records, classes 2 and 3 are at 16 + (2 * 5 + 3) * 2 = 42.
        const size_t value = at + 16 + (static_cast<size_t>(c1) * class2Count + c2) * record;
        if (advance) k->pairs[slot] = static_cast<int16_t>(k->pairs[slot] + b.S16(value + advanceAt));
      }
    }
  }
}

// True once a 'kern' feature names a lookup, even if no pair is adjusted; BuildFace then leaves
// the old 'kern' table alone, so the two are not added together.
bool ReadGpos(const Bytes& b, size_t gpos, const uint16_t* glyphs, FontKerningFace* k) {
  const size_t features = gpos + b.U16(gpos + 6), lookups = gpos + b.U16(gpos + 8);
  if (b.U16(gpos) != 1 || features == gpos || lookups == gpos) return false;
  std::vector<uint16_t> chosen;
  const uint16_t featureCount = b.U16(features);
  for (uint32_t f = 0; f < featureCount; ++f) {
    const size_t record = features + 2 + 6 * static_cast<size_t>(f);
    // Scripts and languages are not told apart: the lookups of every 'kern' feature are gathered.
    if (!b.Has(record, 6) || b.U32(record) != 0x6B65726Eu) continue;  // 'kern'
    const size_t table = features + b.U16(record + 4);
    const uint16_t count = b.U16(table + 2);
    for (uint32_t i = 0; i < count; ++i) chosen.push_back(b.U16(table + 4 + 2 * static_cast<size_t>(i)));
  }
  if (chosen.empty()) return false;
  // Features of several scripts often name the same lookup, which would be added twice if it
  // stayed in the list twice. Sorting also puts the lookups in the order they apply.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  const uint16_t lookupCount = b.U16(lookups);
  std::vector<uint8_t> done(static_cast<size_t>(kKernCodes) * kKernCodes);
  for (uint16_t index : chosen) {
    if (index >= lookupCount) continue;
    const size_t lookup = lookups + b.U16(lookups + 2 + 2 * static_cast<size_t>(index));
    const uint16_t type = b.U16(lookup), subtables = b.U16(lookup + 4);
    // Only subtables of one lookup exclude each other; the next lookup starts afresh and adds to
    // the pairs.
    std::fill(done.begin(), done.end(), 0);
    for (uint32_t s = 0; s < subtables; ++s) {
      size_t sub = lookup + b.U16(lookup + 6 + 2 * static_cast<size_t>(s));
      // Type 9 is an extension that wraps another type and reaches it by a 32-bit offset from its
      // own start; only a wrapped pair adjustment (type 2) is followed.
      if (type == 9) {
        if (b.U16(sub) != 1 || b.U16(sub + 2) != 2) continue;
        sub += b.U32(sub + 4);
      } else if (type != 2) {
        break;
      }
      if (b.Has(sub, 16)) PairSubtable(b, sub, glyphs, k, done);
    }
  }
  return true;
}

// Reads version 0 of the table. Each accepted subtable adds to the pairs, so several of them sum
// up.
void ReadKernTable(const Bytes& b, size_t kern, const uint16_t* glyphs, FontKerningFace* k) {
  if (b.U16(kern) != 0) return;
  const uint16_t tables = b.U16(kern + 2);
  size_t at = kern + 4;
  for (uint32_t t = 0; t < tables && b.Has(at, 14); ++t) {
    const uint16_t length = b.U16(at + 2), coverage = b.U16(at + 4);
    // Format 0, horizontal, not minimum or cross-stream.
    if ((coverage >> 8) == 0 && (coverage & 0x7) == 1) {
      const uint16_t pairs = b.U16(at + 6);
      for (uint32_t a = 0; a < kKernCodes; ++a) {
        if (!glyphs[a]) continue;
        for (uint32_t c = 0; c < kKernCodes; ++c) {
          if (!glyphs[c]) continue;
          // Records are sorted by left and right glyph taken as one number: glyphs 0x24 and 0x39
          // are sought as 0x00240039.
          const uint32_t key = static_cast<uint32_t>(glyphs[a]) << 16 | glyphs[c];
          int32_t lo = 0, hi = pairs - 1;
          while (lo <= hi) {
            const int32_t mid = (lo + hi) / 2;
            const size_t rec = at + 14 + 6 * static_cast<size_t>(mid);
            const uint32_t v = b.U32(rec);
            if (v == key) {
              const size_t slot = a * kKernCodes + c;
              k->pairs[slot] = static_cast<int16_t>(k->pairs[slot] + b.S16(rec + 4));
              break;
            }
            if (v < key) lo = mid + 1; else hi = mid - 1;
          }
        }
      }
    }
    // A length below the 14 header bytes cannot lead to the next subtable, and 0 would read this
    // one again.
    if (length < 14) break;
    at += length;
  }
}

// False when the font cannot be read: such a face is not kept, so a later
// call may read it.
bool BuildFace(vkdrw::Engine* engine, const DrawFontDesc* desc, FontKerningFace* k) {
  vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
  if (!font) return false;
  std::vector<uint8_t> data;
  uint16_t glyphs[kKernCodes] = {};
  uint32_t length = 0;
  // The first call has no buffer and takes the size from length. The table directory starts at
  // byte 12, so a shorter font is refused.
  if (font->GetFontData(engine, vkdrw::FontTableWholeFont, 0, nullptr, &length) == 1 && length >= 12 &&
      length <= kMaxFontBytes) {
    data.resize(length);
    if (font->GetFontData(engine, vkdrw::FontTableWholeFont, 0, data.data(), &length) != 1) data.clear();
  }
  wchar_t codes[kKernCodes];
  uint32_t n = 0;
  for (const KernBlock& b : kKernBlocks)
    for (uint32_t c = 0; c < b.count; ++c) codes[n++] = static_cast<wchar_t>(b.first + c);
  // A failure only empties the data, so the font is disposed of on one path before the result is
  // tested.
  if (!data.empty() && font->GetGlyphIndices(engine, codes, kKernCodes, glyphs) != 1) data.clear();
  engine->DisposeObject(font);
  if (data.empty()) return false;
  const Bytes b{data.data(), data.size()};
  size_t gpos = 0, kern = 0, head = 0;
  const uint16_t tables = b.U16(4);
  for (uint32_t t = 0; t < tables; ++t) {
    const size_t record = 12 + 16 * static_cast<size_t>(t);
    if (!b.Has(record, 16)) break;
    const uint32_t tag = b.U32(record), offset = b.U32(record + 8);
    if (tag == 0x47504F53u) gpos = offset;       // 'GPOS'
    else if (tag == 0x6B65726Eu) kern = offset;  // 'kern'
    else if (tag == 0x68656164u) head = offset;  // 'head'
  }
  k->upem = head ? b.U16(head + 18) : 0;
  // Still a success: the face is held without pairs, so it is not read again on every call.
  if (k->upem <= 0) return true;
  k->pairs.assign(static_cast<size_t>(kKernCodes) * kKernCodes, 0);
  if (!(gpos && ReadGpos(b, gpos, glyphs, k)) && kern) ReadKernTable(b, kern, glyphs, k);
  k->any = std::any_of(k->pairs.begin(), k->pairs.end(), [](int16_t v) { return v != 0; });
  if (!k->any) k->pairs.clear();
  return true;
}

std::mutex& FacesMutex() {
  static std::mutex m;
  return m;
}

// Holds pointers, not the faces themselves, so that an address handed out stays good when the
// vector grows.
std::vector<std::unique_ptr<FontKerningFace>>& Faces() {
  static std::vector<std::unique_ptr<FontKerningFace>> faces;
  return faces;
}

// The caller must hold FacesMutex.
const FontKerningFace* Held(const std::vector<std::unique_ptr<FontKerningFace>>& faces, const char* name,
                            int32_t style) {
  for (const auto& f : faces)
    if (f->style == style && std::strncmp(f->face, name, sizeof f->face) == 0) return f.get();
  return nullptr;
}

// Faces are read outside the lock, so one slow font does not hold up the
// threads that want another; the first of two readers of one face wins.
const FontKerningFace* FindFace(vkdrw::Engine* engine, const DrawFontDesc* desc) {
  if (!engine) return nullptr;
  const int32_t style = (desc->weight >= 700 ? 1 : 0) | (desc->italic ? 2 : 0);
  {
    std::lock_guard<std::mutex> lock(FacesMutex());
    if (const FontKerningFace* held = Held(Faces(), desc->faceName, style)) return held;
    // Tested before the costly read, and again before adding, because other threads may fill the
    // list in between.
    if (Faces().size() >= kMaxFaces) return nullptr;
  }
  auto face = std::make_unique<FontKerningFace>();
  std::memset(face->face, 0, sizeof face->face);
  std::strncpy(face->face, desc->faceName, sizeof face->face - 1);
  face->style = style;
  face->upem = 0;
  face->any = false;
  if (!BuildFace(engine, desc, face.get())) return nullptr;
  std::lock_guard<std::mutex> lock(FacesMutex());
  auto& faces = Faces();
  // Another thread may have added the face while this one was reading. Its copy is already in use,
  // so it is returned and ours is dropped.
  if (const FontKerningFace* held = Held(faces, desc->faceName, style)) return held;
  if (faces.size() >= kMaxFaces) return nullptr;
  faces.push_back(std::move(face));
  return faces.back().get();
}

// For -100 units at height 20 in a face of 1000 units per em the result is -2.
double PairPx(const FontKerningFace* k, uint32_t previous, uint32_t code, double height) {
  if (!k || !k->any || k->upem <= 0) return 0;
  const int32_t a = KernSlot(previous), c = KernSlot(code);
  if (a < 0 || c < 0) return 0;
  // Most pairs are not kerned: no division for them.
  const int16_t units = k->pairs[static_cast<size_t>(a) * kKernCodes + static_cast<size_t>(c)];
  return units == 0 ? 0 : units * height / k->upem;
}

}  // namespace

const FontKerningFace* FontKerning_Find(vkdrw::Engine* engine, const DrawFontDesc* desc) {
  return desc ? FindFace(engine, desc) : nullptr;
}

// A null face gives 0, so the result of FontKerning_Find can be passed on untested.
double FontKerning_PairPx(const FontKerningFace* face, uint32_t previous, uint32_t code, double height) {
  return PairPx(face, previous, code, height);
}
