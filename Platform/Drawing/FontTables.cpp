/*
 * Reads metrics, style flags and the family name from a face's sfnt tables, and rebuilds one face
 * of a collection as a font file of its own. TableBlob holds a HarfBuzz table while a BeReader
 * looks into it. ReadFaceTables needs hbFace and upem set beforehand, and it fills gaps only after
 * the tables have been read, since later defaults build on earlier ones. StandaloneFont collects
 * its tables through FontTableBytes and then writes directory and data in the same order.
 */
#include "FontTables.h"

#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FontFace.h"
#include "TextLayout.h"

namespace vkdrw {

namespace {

constexpr uint32_t Tag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

// Holds one reference to the table for as long as r points into its bytes, so r must not outlive
// it. Copying is off because two destructors would release the one reference. An absent table
// gives a reader of size 0, from which U16 returns 0.
struct TableBlob {
  hb_blob_t* blob;
  BeReader r;
  TableBlob(hb_face_t* face, uint32_t tag) : blob(hb_face_reference_table(face, tag)), r(nullptr, 0) {
    unsigned len = 0;
    const char* d = hb_blob_get_data(blob, &len);
    r = BeReader(reinterpret_cast<const uint8_t*>(d), d ? len : 0);
  }
  ~TableBlob() { hb_blob_destroy(blob); }
  TableBlob(const TableBlob&) = delete;
  TableBlob& operator=(const TableBlob&) = delete;
};

// Family name: Windows English name 1, then any Windows name 1, then Mac.
std::string FamilyName(const BeReader& r) {
  const uint16_t count = r.U16(2), strings = r.U16(4);
  int best = -1, bestScore = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t rec = 6 + size_t(i) * 12;
    if (!r.Has(rec, 12)) break;
    if (r.U16(rec + 6) != 1) continue;
    const uint16_t platform = r.U16(rec), encoding = r.U16(rec + 2), lang = r.U16(rec + 4);
    int score = 0;
    if (platform == 3 && (encoding == 1 || encoding == 0 || encoding == 10)) score = lang == 0x409 ? 3 : 2;
    else if (platform == 0) score = 2;
    else if (platform == 1 && encoding == 0 && lang == 0) score = 1;
    // Only a higher score wins, so among equal records the first one stays.
    if (score > bestScore) { bestScore = score; best = i; }
  }
  if (best < 0) return {};
  const size_t rec = 6 + size_t(best) * 12;
  const size_t len = r.U16(rec + 8), off = size_t(strings) + r.U16(rec + 10);
  if (!r.Has(off, len)) return {};
  std::string out;
  if (r.U16(rec) == 1) {
    // Mac names keep ASCII only; other bytes become question marks.
    for (size_t k = 0; k < len; ++k) AppendUtf8(out, r.At(off)[k] < 0x80 ? r.At(off)[k] : '?');
    return out;
  }
  for (size_t k = 0; k + 1 < len; k += 2) {
    uint32_t c = r.U16(off + k);
    if (c >= 0xD800 && c < 0xDC00 && k + 3 < len) {
      const uint32_t lo = r.U16(off + k + 2);
      // Joins a UTF-16 pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the
      // extra step skips the low half.
      if (lo >= 0xDC00 && lo < 0xE000) { c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00); k += 2; }
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace

void ReadFaceTables(Face& f) {
  {
    TableBlob os2(f.hbFace, Tag('O', 'S', '/', '2'));
    const BeReader& r = os2.r;
    // 78 is the end of the last field read here, so a shorter table is skipped whole.
    if (r.Has(0, 78)) {
      f.avgWidth = r.S16(2);
      f.strikeSize = r.S16(26);
      f.strikePos = r.S16(28);
      const uint16_t sel = r.U16(62);
      if (sel & 1) f.style |= FontStyleItalic;
      if (sel & 0x20) f.style |= FontStyleBold;
      f.typoAscent = r.S16(68);
      // The table gives depth below the baseline as a negative number; it is kept here as a
      // positive one.
      f.typoDescent = -r.S16(70);
      f.typoLineGap = std::max(0, int(r.S16(72)));
      f.useTypoMetrics = (sel & 0x80) && f.typoAscent > 0 && f.typoDescent >= 0;
      f.winAscent = r.U16(74);
      f.winDescent = r.U16(76);
    }
  }
  {
    TableBlob hhea(f.hbFace, Tag('h', 'h', 'e', 'a'));
    const BeReader& r = hhea.r;
    if (r.Has(0, 36)) {
      // Some fonts store the descender as a positive depth; either way it
      // lies below the baseline, and neither it nor the gap shrinks a line.
      f.hheaAscent = std::max(0, int(r.S16(4)));
      f.hheaDescent = std::abs(int(r.S16(6)));
      f.hheaLineGap = std::max(0, int(r.S16(8)));
      f.maxAdvance = r.U16(10);
    }
  }
  {
    TableBlob post(f.hbFace, Tag('p', 'o', 's', 't'));
    if (post.r.Has(0, 12)) {
      f.underlinePos = post.r.S16(8);
      f.underlineSize = post.r.S16(10);
    }
  }
  {
    TableBlob head(f.hbFace, Tag('h', 'e', 'a', 'd'));
    if (head.r.Has(0, 54)) {
      // These tests only set bits, so either head or OS/2 can mark the face bold or italic and
      // neither clears the other's mark.
      const uint16_t mac = head.r.U16(44);
      if (mac & 1) f.style |= FontStyleBold;
      if (mac & 2) f.style |= FontStyleItalic;
    }
  }
  {
    TableBlob name(f.hbFace, Tag('n', 'a', 'm', 'e'));
    f.family = FamilyName(name.r);
  }
  // Fallbacks for fonts with sparse tables.
  if (f.hheaAscent == 0 && f.winAscent == 0) {
    // With upem 2048 this gives 1638 and 409. It comes before the typo defaults, which call
    // Ascent() and Descent().
    f.hheaAscent = f.upem * 8 / 10;
    f.hheaDescent = f.upem * 2 / 10;
  }
  if (f.typoAscent == 0 && f.typoDescent == 0) {
    f.typoAscent = f.Ascent();
    f.typoDescent = f.Descent();
  }
  if (f.underlineSize <= 0) f.underlineSize = f.upem / 14;
  if (f.underlinePos == 0) f.underlinePos = -f.upem / 10;
  if (f.strikeSize <= 0) f.strikeSize = f.underlineSize;
  if (f.strikePos <= 0) f.strikePos = f.Ascent() * 3 / 10;
  if (f.avgWidth <= 0) f.avgWidth = f.upem / 2;
  if (f.maxAdvance <= 0) f.maxAdvance = f.upem;
}

uint32_t FontTableTag(uint32_t table) {
  // The table number is the index, so the order must stay: 0 is head, 13 is post.
  static const uint32_t tags[] = {Tag('h', 'e', 'a', 'd'), Tag('h', 'h', 'e', 'a'), Tag('l', 'o', 'c', 'a'),
                                  Tag('m', 'a', 'x', 'p'), Tag('c', 'v', 't', ' '), Tag('p', 'r', 'e', 'p'),
                                  Tag('g', 'l', 'y', 'f'), Tag('h', 'm', 't', 'x'), Tag('f', 'p', 'g', 'm'),
                                  Tag('n', 'a', 'm', 'e'), Tag('O', 'S', '/', '2'), Tag('c', 'm', 'a', 'p'),
                                  0, Tag('p', 'o', 's', 't')};
  return table < 14 ? tags[table] : 0;  // above 13: whole font
}

std::vector<uint8_t> FontTableBytes(const Face& face, uint32_t tag) {
  TableBlob t(face.hbFace, tag);
  return std::vector<uint8_t>(t.r.At(0), t.r.At(0) + t.r.Size());
}

bool StandaloneFont(const Face& face, std::vector<uint8_t>& out) {
  unsigned len = 0;
  const char* data = hb_blob_get_data(face.blob, &len);
  if (!data || len < 12) return false;
  if (std::memcmp(data, "ttcf", 4) != 0) {
    out.assign(data, data + len);
    return true;
  }
  unsigned count = hb_face_get_table_tags(face.hbFace, 0, nullptr, nullptr);
  if (count == 0 || count > 4096) return false;
  std::vector<hb_tag_t> tags(count);
  hb_face_get_table_tags(face.hbFace, 0, &count, tags.data());
  std::vector<std::vector<uint8_t>> tables;
  for (unsigned i = 0; i < count; ++i) tables.push_back(FontTableBytes(face, tags[i]));
  auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v >> 8)); out.push_back(uint8_t(v)); };
  auto put32 = [&](uint32_t v) { put16(uint16_t(v >> 16)); put16(uint16_t(v)); };
  out.clear();
  // sel ends as the whole part of log2(count), and the search fields follow from it: 10 tables
  // give sel 3, range 128 and a last field of 160 - 128 = 32.
  uint16_t sel = 0;
  while ((2u << sel) <= count) ++sel;
  const uint16_t range = uint16_t(16u << sel);
  put32(Tag('\0', '\1', '\0', '\0'));
  {  // keep CFF fonts' version tag
    TableBlob cff(face.hbFace, Tag('C', 'F', 'F', ' '));
    // Only the four bytes of the version tag have been written so far, so clearing the output
    // replaces just that.
    if (cff.r.Size()) { out.clear(); put32(Tag('O', 'T', 'T', 'O')); }
  }
  put16(uint16_t(count)); put16(range); put16(sel); put16(uint16_t(count * 16 - range));
  uint32_t offset = 12 + 16 * count;
  for (unsigned i = 0; i < count; ++i) {
    const auto& t = tables[i];
    uint32_t sum = 0;
    // Sums the table as big-endian 32-bit words, the last one filled up with zeros: 01 02 03 04 05
    // gives 01020304 + 05000000 = 06020304.
    for (size_t k = 0; k < t.size(); k += 4) {
      uint32_t w = 0;
      for (size_t b = 0; b < 4; ++b) w = w << 8 | (k + b < t.size() ? t[k + b] : 0);
      sum += w;
    }
    put32(tags[i]); put32(sum); put32(offset); put32(uint32_t(t.size()));
    // Steps by the padded size, matching the padding of the copy loop below: 5 bytes take 8. The
    // directory ends on a multiple of 4, so both agree.
    offset += uint32_t((t.size() + 3) & ~size_t(3));
  }
  for (const auto& t : tables) {
    out.insert(out.end(), t.begin(), t.end());
    while (out.size() % 4) out.push_back(0);
  }
  return true;
}

}  // namespace vkdrw
