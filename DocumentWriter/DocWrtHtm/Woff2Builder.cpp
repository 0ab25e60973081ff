// WOFF2: glyf and loca in the transformed form, all tables in one Brotli
// stream. Glyph outlines are read through a bounds-checked reader; a font
// whose glyph data does not parse is refused (0) rather than guessed at.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "WebFontPack.h"

namespace {

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Tag(const char* t) { return Be32(reinterpret_cast<const uint8_t*>(t)); }
uint32_t Round4(uint32_t v) { return (v + 3) & ~3u; }

using Bytes = std::vector<uint8_t>;
void Put8(Bytes* b, uint32_t v) { b->push_back(static_cast<uint8_t>(v)); }
void Put16(Bytes* b, uint32_t v) { Put8(b, v >> 8), Put8(b, v); }
void Put32(Bytes* b, uint32_t v) { Put16(b, v >> 16), Put16(b, v); }
void Set32(Bytes* b, size_t at, uint32_t v) {
  (*b)[at] = uint8_t(v >> 24), (*b)[at + 1] = uint8_t(v >> 16), (*b)[at + 2] = uint8_t(v >> 8), (*b)[at + 3] = uint8_t(v);
}

// Variable-length number of one to three bytes. 252 is one byte; 253 becomes 255, 0; 506 becomes
// 254, 0; and 762 becomes 253, 2, 250, where the lead byte 253 announces a plain 16-bit value.
void Put255(Bytes* b, uint32_t v) {
  if (v < 253) {
    Put8(b, v);
  } else if (v < 506) {
    Put8(b, 255), Put8(b, v - 253);
  } else if (v < 762) {
    Put8(b, 254), Put8(b, v - 506);
  } else {
    Put8(b, 253), Put16(b, v);
  }
}

// Base-128 with the highest group first and the top bit set on all but the last byte: 300 becomes
// 82 2C. The do loop gives zero one byte, and no leading zero groups appear, which the format
// forbids.
void PutBase128(Bytes* b, uint32_t v) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n-- > 0) Put8(b, groups[n] | (n ? 0x80 : 0));
}

// The position in this list is the number written to the table directory, in the order the WOFF2
// format fixes, so entries must not move. Short tags are filled up with blanks because Tag reads
// four bytes.
const char* const kKnownTags[63] = {
    "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ", "fpgm", "glyf", "loca", "prep",
    "CFF ", "VORG", "EBDT", "EBLC", "gasp", "hdmx", "kern", "LTSH", "PCLT", "VDMX", "vhea", "vmtx", "BASE",
    "GDEF", "GPOS", "GSUB", "EBSC", "JSTF", "MATH", "CBDT", "CBLC", "COLR", "CPAL", "SVG ", "sbix", "acnt",
    "avar", "bdat", "bloc", "bsln", "cvar", "fdsc", "feat", "fmtx", "fvar", "gvar", "hsty", "just", "lcar",
    "mort", "morx", "opbd", "prop", "trak", "Zapf", "Silf", "Glat", "Gloc", "Feat", "Sill"};

// Once a read fails, ok stays false and later reads give 0 or null without moving pos, so a caller
// can do several reads and check ok once before using the values.
struct Reader {
  const uint8_t* p;
  size_t size, pos = 0;
  bool ok = true;
  Reader(const uint8_t* data, size_t length) : p(data), size(length) {}
  bool Need(size_t n) {
    if (!ok || size - pos < n || pos > size) ok = false;
    return ok;
  }
  uint8_t U8() { return Need(1) ? p[pos++] : 0; }
  uint16_t U16() {
    if (!Need(2)) return 0;
    uint16_t v = Be16(p + pos);
    pos += 2;
    return v;
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  const uint8_t* Take(size_t n) {
    if (!Need(n)) return nullptr;
    const uint8_t* at = p + pos;
    pos += n;
    return at;
  }
};

// The parts of a transformed glyf table, kept apart until all glyphs are in. WrEngine_MakeWoff2
// sizes bboxBitmap beforehand with one bit per glyph, as TransformGlyph sets bits without growing
// it.
struct GlyfStreams {
  Bytes nContour, nPoints, flag, glyph, composite, bbox, instruction;
  Bytes bboxBitmap;
  uint32_t sfntGlyfLength = 0;  // the glyf table a decoder rebuilds
};

// Writes one point as a flag byte plus one to four data bytes, taking the shortest layout the
// deltas fit. The flag holds layout, signs and high bits; 128 is added for points off the curve,
// the reverse of TrueType's on-curve bit.
void Triplet(GlyfStreams* s, bool onCurve, int x, int y) {
  int ax = std::abs(x), ay = std::abs(y);
  int on = onCurve ? 0 : 128;
  int xs = x < 0 ? 0 : 1, ys = y < 0 ? 0 : 1, xy = xs + 2 * ys;
  if (x == 0 && ay < 1280) {
    // Flags 0 to 9. On the curve with y = -300, or 0x12C in size, the flag is 2 and the data byte
    // 0x2C.
    Put8(&s->flag, on + ((ay & 0xF00) >> 7) + ys);
    Put8(&s->glyph, ay & 0xFF);
  } else if (y == 0 && ax < 1280) {
    Put8(&s->flag, on + 10 + ((ax & 0xF00) >> 7) + xs);
    Put8(&s->glyph, ax & 0xFF);
  } else if (ax < 65 && ay < 65) {
    // Flags 20 to 83. Neither delta can be zero here, so size minus one is stored: x = 20, y = -5
    // on the curve gives flag 20 + 16 + 0 + 1 = 37 and data 0x34.
    Put8(&s->flag, on + 20 + ((ax - 1) & 0x30) + (((ay - 1) & 0x30) >> 2) + xy);
    Put8(&s->glyph, (((ax - 1) & 0xF) << 4) | ((ay - 1) & 0xF));
  } else if (ax < 769 && ay < 769) {
    Put8(&s->flag, on + 84 + 12 * (((ax - 1) & 0x300) >> 8) + (((ay - 1) & 0x300) >> 6) + xy);
    Put8(&s->glyph, (ax - 1) & 0xFF);
    Put8(&s->glyph, (ay - 1) & 0xFF);
  } else if (ax < 4096 && ay < 4096) {
    Put8(&s->flag, on + 120 + xy);
    Put8(&s->glyph, ax >> 4);
    Put8(&s->glyph, ((ax & 0xF) << 4) | (ay >> 8));
    Put8(&s->glyph, ay & 0xFF);
  } else {
    Put8(&s->flag, on + 124 + xy);
    Put16(&s->glyph, ax);
    Put16(&s->glyph, ay);
  }
}

// Size of a simple glyph's points as a decoder writes them back: flags with
// repeat counts, then short or long x and y deltas.
uint32_t CanonicalPointBytes(const std::vector<int>& xs, const std::vector<int>& ys, const std::vector<bool>& on) {
  // Points (0,0), (100,0), (100,300) on the curve need three different flags, one byte for x and
  // two for y, so 6 bytes. lastFlag starts at -1 so that the first point never looks like a
  // repeat.
  int lastFlag = -1, repeat = 0, lastX = 0, lastY = 0;
  uint32_t flags = 0, xBytes = 0, yBytes = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    int flag = on[i] ? 0x01 : 0;
    int dx = xs[i] - lastX, dy = ys[i] - lastY;
    if (dx == 0) {
      flag |= 0x10;
    } else if (dx > -256 && dx < 256) {
      flag |= 0x02 | (dx > 0 ? 0x10 : 0);
      xBytes += 1;
    } else {
      xBytes += 2;
    }
    if (dy == 0) {
      flag |= 0x20;
    } else if (dy > -256 && dy < 256) {
      flag |= 0x04 | (dy > 0 ? 0x20 : 0);
      yBytes += 1;
    } else {
      yBytes += 2;
    }
    if (flag == lastFlag && repeat != 255) {
      ++repeat;
    } else {
      // A run costs its flag plus one count byte, for up to 255 repeats. The count of a finished
      // run is added here, that of the last run after the loop.
      if (repeat != 0) ++flags;
      ++flags;
      repeat = 0;
    }
    lastFlag = flag;
    lastX = xs[i], lastY = ys[i];
  }
  if (repeat != 0) ++flags;
  return flags + xBytes + yBytes;
}

// Appends one glyph to the streams; false when its data does not parse.
bool TransformGlyph(const uint8_t* data, size_t length, uint32_t index, GlyfStreams* s) {
  if (length == 0) {
    // A glyph without data adds nothing to sfntGlyfLength, but keeps its place in the contour
    // stream.
    Put16(&s->nContour, 0);
    return true;
  }
  Reader r(data, length);
  int16_t contours = r.S16();
  // Braces make the four reads happen in order, which function arguments would not.
  int16_t box[4] = {r.S16(), r.S16(), r.S16(), r.S16()};
  if (!r.ok) return false;
  if (contours == 0) {
    // No outline: the decoder rebuilds it as an empty glyph.
    Put16(&s->nContour, 0);
    return true;
  }
  auto explicitBox = [&] {
    // The highest bit comes first: glyph 10 sets 0x20 in byte 1.
    s->bboxBitmap[index >> 3] |= 0x80 >> (index & 7);
    for (int16_t v : box) Put16(&s->bbox, static_cast<uint16_t>(v));
  };
  if (contours >= 0) {
    Put16(&s->nContour, static_cast<uint16_t>(contours));
    std::vector<uint16_t> ends(static_cast<size_t>(contours));
    uint32_t points = 0;
    for (int c = 0; c < contours; ++c) {
      ends[c] = r.U16();
      // Turns last-point indexes into counts: ends 3 and 7 give 4 and 4. The indexes must rise
      // from contour to contour, or the glyph is refused.
      uint32_t count = c == 0 ? ends[c] + 1u : uint32_t(ends[c]) - ends[c - 1];
      if (!r.ok || (c > 0 && ends[c] <= ends[c - 1])) return false;
      Put255(&s->nPoints, count);
      points = ends[c] + 1u;
    }
    uint16_t insLength = r.U16();
    const uint8_t* ins = r.Take(insLength);
    if (!r.ok) return false;
    std::vector<uint8_t> flags;
    flags.reserve(points);
    while (flags.size() < points) {
      uint8_t f = r.U8();
      flags.push_back(f);
      if (f & 0x08) {
        uint8_t repeat = r.U8();
        for (int k = 0; k < repeat && flags.size() < points; ++k) flags.push_back(f);
      }
      if (!r.ok) return false;
    }
    std::vector<int> xs(points), ys(points);
    std::vector<bool> on(points);
    int v = 0;
    for (uint32_t i = 0; i < points; ++i) {
      uint8_t f = flags[i];
      // Bit 0x02 means a one-byte delta whose sign is bit 0x10. Without it, 0x10 means no change
      // and nothing to read; otherwise a signed 16-bit delta follows.
      if (f & 0x02) v += (f & 0x10) ? r.U8() : -int(r.U8());
      else if (!(f & 0x10)) v += r.S16();
      xs[i] = v;
      on[i] = f & 0x01;
    }
    v = 0;
    for (uint32_t i = 0; i < points; ++i) {
      uint8_t f = flags[i];
      if (f & 0x04) v += (f & 0x20) ? r.U8() : -int(r.U8());
      else if (!(f & 0x20)) v += r.S16();
      ys[i] = v;
    }
    if (!r.ok) return false;
    int lastX = 0, lastY = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (uint32_t i = 0; i < points; ++i) {
      Triplet(s, on[i], xs[i] - lastX, ys[i] - lastY);
      lastX = xs[i], lastY = ys[i];
      if (i == 0 || xs[i] < minX) minX = xs[i];
      if (i == 0 || xs[i] > maxX) maxX = xs[i];
      if (i == 0 || ys[i] < minY) minY = ys[i];
      if (i == 0 || ys[i] > maxY) maxY = ys[i];
    }
    Put255(&s->glyph, insLength);
    s->instruction.insert(s->instruction.end(), ins, ins + insLength);
    // A decoder works out the box from the points, so it is stored only when the font's own
    // differs.
    if (points == 0 || minX != box[0] || minY != box[1] || maxX != box[2] || maxY != box[3]) explicitBox();
    // Ten bytes of header, two per contour and two for the instruction length: one contour with 6
    // point bytes and no instructions gives 20. Round4 counts on a decoder that pads each glyph to
    // four bytes.
    uint32_t size = 10 + 2u * contours + 2 + insLength + CanonicalPointBytes(xs, ys, on);
    s->sfntGlyfLength += Round4(size);
    return true;
  }
  // Composite: component records as they are, the box always explicit.
  Put16(&s->nContour, 0xFFFF);
  size_t start = r.pos;
  bool instructions = false;
  for (;;) {
    uint16_t flags = r.U16();
    r.U16();
    // The flags alone decide how long a record is: two or four bytes of arguments, then no scale,
    // or one, two or four 2-byte values.
    size_t argBytes = (flags & 0x0001) ? 4 : 2;
    size_t scaleBytes = (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
    r.Take(argBytes + scaleBytes);
    if (!r.ok) return false;
    if (flags & 0x0100) instructions = true;
    if (!(flags & 0x0020)) break;
  }
  size_t compositeLength = r.pos - start;
  s->composite.insert(s->composite.end(), data + start, data + r.pos);
  uint32_t size = 10 + static_cast<uint32_t>(compositeLength);
  if (instructions) {
    // Instructions follow the last component, once for the whole glyph, if any component announced
    // them.
    uint16_t insLength = r.U16();
    const uint8_t* ins = r.Take(insLength);
    if (!r.ok) return false;
    Put255(&s->glyph, insLength);
    s->instruction.insert(s->instruction.end(), ins, ins + insLength);
    size += 2 + insLength;
  }
  explicitBox();
  s->sfntGlyfLength += Round4(size);
  return true;
}

struct SfntTable {
  uint32_t tag, offset, length;
};

}  // namespace

// Checks the directory, arranges the tables, transforms glyf, gathers all data in one stream,
// compresses it, then writes header, directory and stream. out is cleared only once compression
// has succeeded, so a return of 0 leaves its old content.
int WrEngine_MakeWoff2(const uint8_t* font, size_t length, std::vector<uint8_t>* out) {
  if (!font || length == 0 || !out) return -13;
  try {
    static_assert(sizeof kKnownTags / sizeof kKnownTags[0] == 63, "known table tags");
    if (length < 12 || length > 0x7FFFFFFF) return 0;
    uint32_t flavor = Be32(font);
    if (flavor == Tag("ttcf")) return 0;
    uint16_t numTables = Be16(font + 4);
    if (numTables == 0 || 12 + 16ull * numTables > length) return 0;
    std::vector<SfntTable> tables;
    const SfntTable *head = nullptr, *glyf = nullptr, *loca = nullptr, *maxp = nullptr;
    for (size_t i = 0; i < numTables; ++i) {
      const uint8_t* e = font + 12 + 16 * i;
      SfntTable t{Be32(e), Be32(e + 8), Be32(e + 12)};
      if (t.offset % 4 != 0 || uint64_t(t.offset) + t.length > length) return 0;
      // A signature would not match the changed font.
      if (t.tag == Tag("DSIG")) continue;
      for (const SfntTable& seen : tables)
        if (seen.tag == t.tag) return 0;
      tables.push_back(t);
    }
    // Tag order, with loca right after glyf as the transformed form needs.
    std::sort(tables.begin(), tables.end(), [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });
    auto glyfAt = std::find_if(tables.begin(), tables.end(), [](const SfntTable& t) { return t.tag == Tag("glyf"); });
    auto locaAt = std::find_if(tables.begin(), tables.end(), [](const SfntTable& t) { return t.tag == Tag("loca"); });
    if ((glyfAt == tables.end()) != (locaAt == tables.end())) return 0;
    if (glyfAt != tables.end()) {
      SfntTable l = *locaAt;
      // erase shifts the entries, so glyf has to be looked up again before loca goes in behind it.
      // The order glyf, head, loca becomes glyf, loca, head.
      tables.erase(locaAt);
      glyfAt = std::find_if(tables.begin(), tables.end(), [](const SfntTable& t) { return t.tag == Tag("glyf"); });
      tables.insert(glyfAt + 1, l);
    }
    // Pointers are taken only now that no more entries move.
    for (const SfntTable& t : tables) {
      if (t.tag == Tag("head")) head = &t;
      if (t.tag == Tag("glyf")) glyf = &t;
      if (t.tag == Tag("loca")) loca = &t;
      if (t.tag == Tag("maxp")) maxp = &t;
    }
    if (!head || head->length < 54) return 0;
    Bytes headCopy(font + head->offset, font + head->offset + head->length);
    headCopy[16] |= 0x08;  // flags bit 11: the font went through a lossless transform
    int16_t indexFormat = static_cast<int16_t>(Be16(headCopy.data() + 50));

    Bytes glyfData;
    uint32_t glyfOrigLength = glyf ? glyf->length : 0;
    if (glyf) {
      if (!maxp || maxp->length < 6 || (indexFormat != 0 && indexFormat != 1)) return 0;
      uint32_t numGlyphs = Be16(font + maxp->offset + 4);
      uint32_t entry = indexFormat ? 4 : 2;
      // loca has one entry more than there are glyphs, the last giving the end of the final glyph.
      if (uint64_t(numGlyphs + 1) * entry > loca->length) return 0;
      GlyfStreams s;
      // Whole groups of four bytes: 70 glyphs take 12.
      s.bboxBitmap.assign(4 * ((numGlyphs + 31) / 32), 0);
      const uint8_t* l = font + loca->offset;
      for (uint32_t g = 0; g < numGlyphs; ++g) {
        // Short entries hold half the offset: 50 means byte 100.
        uint32_t from = indexFormat ? Be32(l + 4 * g) : 2u * Be16(l + 2 * g);
        uint32_t to = indexFormat ? Be32(l + 4 * g + 4) : 2u * Be16(l + 2 * g + 2);
        if (to < from || to > glyf->length) return 0;
        if (!TransformGlyph(font + glyf->offset + from, to - from, g, &s)) return 0;
      }
      // Short loca offsets count words and stop at 128 KiB.
      if (indexFormat == 0 && s.sfntGlyfLength > 0x1FFFE) return 0;
      glyfOrigLength = s.sfntGlyfLength;
      Bytes& t = glyfData;
      Put32(&t, 0);
      Put16(&t, numGlyphs);
      Put16(&t, static_cast<uint16_t>(indexFormat));
      // Seven sizes, then the streams in the same order. The bitmap has no size of its own and is
      // counted with the boxes it precedes.
      Put32(&t, static_cast<uint32_t>(s.nContour.size()));
      Put32(&t, static_cast<uint32_t>(s.nPoints.size()));
      Put32(&t, static_cast<uint32_t>(s.flag.size()));
      Put32(&t, static_cast<uint32_t>(s.glyph.size()));
      Put32(&t, static_cast<uint32_t>(s.composite.size()));
      Put32(&t, static_cast<uint32_t>(s.bboxBitmap.size() + s.bbox.size()));
      Put32(&t, static_cast<uint32_t>(s.instruction.size()));
      for (const Bytes* part : {&s.nContour, &s.nPoints, &s.flag, &s.glyph, &s.composite, &s.bboxBitmap, &s.bbox,
                                &s.instruction})
        t.insert(t.end(), part->begin(), part->end());
    }

    Bytes stream, directory;
    // Size of the font a decoder rebuilds: header, directory and tables padded to four bytes.
    uint64_t sfntSize = 12 + 16ull * tables.size();
    for (const SfntTable& t : tables) {
      int known = -1;
      for (int k = 0; k < 63; ++k)
        if (Tag(kKnownTags[k]) == t.tag) known = k;
      // The low six bits name the tag, 63 meaning that it follows in full. The two high bits stay
      // 0, which for glyf and loca means transformed and for other tables unchanged.
      Put8(&directory, known >= 0 ? known : 63);
      if (known < 0) Put32(&directory, t.tag);
      bool isGlyf = t.tag == Tag("glyf"), isLoca = t.tag == Tag("loca");
      uint32_t origLength = isGlyf ? glyfOrigLength : t.length;
      PutBase128(&directory, origLength);
      sfntSize += Round4(origLength);
      if (isGlyf) {
        PutBase128(&directory, static_cast<uint32_t>(glyfData.size()));
        stream.insert(stream.end(), glyfData.begin(), glyfData.end());
      } else if (isLoca) {
        // loca has no bytes in the stream, since a decoder rebuilds it from the glyphs; its
        // original length is still listed.
        PutBase128(&directory, 0);
      } else if (t.tag == Tag("head")) {
        stream.insert(stream.end(), headCopy.begin(), headCopy.end());
      } else {
        stream.insert(stream.end(), font + t.offset, font + t.offset + t.length);
      }
    }
    // All output must fit in one go: the single finishing call below has no second round, and a
    // full buffer would leave the encoder unfinished and end in 0.
    size_t bound = stream.size() + stream.size() / 5 + 10240;
    Bytes packed(bound);
    size_t packedSize = bound;
    BrotliEncoderState* enc = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    if (!enc) return -1;
    BrotliEncoderSetParameter(enc, BROTLI_PARAM_QUALITY, 11);
    BrotliEncoderSetParameter(enc, BROTLI_PARAM_LGWIN, 22);
    BrotliEncoderSetParameter(enc, BROTLI_PARAM_MODE, BROTLI_MODE_FONT);
    BrotliEncoderSetParameter(enc, BROTLI_PARAM_SIZE_HINT, static_cast<uint32_t>(stream.size()));
    size_t availIn = stream.size(), availOut = bound;
    const uint8_t* next = stream.data();
    uint8_t* to = packed.data();
    bool ok = BrotliEncoderCompressStream(enc, BROTLI_OPERATION_FINISH, &availIn, &next, &availOut, &to, nullptr) &&
              BrotliEncoderIsFinished(enc);
    BrotliEncoderDestroyInstance(enc);
    if (!ok) return 0;
    packedSize = bound - availOut;

    Bytes& w = *out;
    w.clear();
    Put32(&w, Tag("wOF2"));
    Put32(&w, flavor);
    Put32(&w, 0);  // length, below
    Put16(&w, static_cast<uint32_t>(tables.size()));
    Put16(&w, 0);
    Put32(&w, static_cast<uint32_t>(sfntSize));
    Put32(&w, static_cast<uint32_t>(packedSize));
    Put16(&w, 1);
    Put16(&w, 0);
    for (int k = 0; k < 5; ++k) Put32(&w, 0);
    w.insert(w.end(), directory.begin(), directory.end());
    w.insert(w.end(), packed.begin(), packed.begin() + packedSize);
    w.resize(Round4(static_cast<uint32_t>(w.size())), 0);
    // Filled in last because the length includes directory, stream and padding.
    Set32(&w, 8, static_cast<uint32_t>(w.size()));
    return 1;
  } catch (const std::bad_alloc&) {
    out->clear();
    return -1;
  }
}
