// The in-memory Exif IFDs: reading an Exif TIFF block within its bounds and
// writing it back compact.
#include "TifCom/TifComIfd.h"

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "vkstatus.h"

namespace {

// A JPEG segment length is 16 bits and counts its own 2 bytes: 65535 - 2 - 6 = 65527.
constexpr size_t kMaxExifBlock = 65527;  // an APP1 payload less "Exif\0\0"

// Reads numbers in the block's byte order. It does not own the data, and U16, U32, U64, Offset and
// At check no bounds, so a call of Has that covers the bytes must come first.
class BlockReader {
 public:
  // Values may overlap in a hostile block: what is copied out of it in all
  // is held to twice its size, so a few bytes cannot ask for gigabytes.
  BlockReader(const uint8_t* data, size_t length, bool motorola, bool big = false)
      : data_(data), length_(length), motorola_(motorola), big_(big), budget_(2 * static_cast<uint64_t>(length) + 4096) {}
  bool big() const { return big_; }
  // Takes n from the budget, or refuses and leaves it as it was. A block of 1000 bytes starts with
  // 2 * 1000 + 4096 = 6096.
  bool Spend(uint64_t n) const {
    if (n > budget_)
      return false;
    budget_ -= n;
    return true;
  }
  // Subtracts instead of adding, so a huge `at` or n cannot wrap round. In 100 bytes, 10 at 90 fit
  // and 11 do not.
  bool Has(uint64_t at, uint64_t n) const { return at <= length_ && n <= length_ - at; }
  uint32_t U16(uint64_t at) const {
    const uint8_t* p = data_ + at;
    return motorola_ ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
  }
  uint32_t U32(uint64_t at) const {
    const uint8_t* p = data_ + at;
    return motorola_ ? (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                     : p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
  }
  uint64_t U64(uint64_t at) const {
    const uint64_t a = U32(at), b = U32(at + 4);
    return motorola_ ? (a << 32) | b : (b << 32) | a;
  }
  // An offset or count of the file's size: 4 bytes, or 8 in BigTIFF.
  uint64_t Offset(uint64_t at) const { return big_ ? U64(at) : U32(at); }
  uint32_t OffsetBytes() const { return big_ ? 8 : 4; }
  const uint8_t* At(uint64_t at) const { return data_ + at; }
  size_t length() const { return length_; }

 private:
  const uint8_t* data_;
  size_t length_;
  bool motorola_;
  bool big_;
  // Mutable because the reader is handed on as const. One reader serves all IFDs and thumbnail
  // data of a ReadBlock call, so they share this budget.
  mutable uint64_t budget_;
};

// True for tags whose value is an offset, or the size that goes with one, and so has no meaning
// once the data move. The kTifIfd constants of the sub-IFDs double as the tags that point at them.
bool IsPointer(int32_t ifd, uint16_t tag) {
  if (ifd == kTifIfdImage)
    return tag == kTifIfdExif || tag == kTifIfdGps;
  if (ifd == kTifIfdExif)
    return tag == kTifIfdInterop;
  if (ifd == kTifIfdThumbnail)
    return tag == 513 || tag == 514 || tag == 273 || tag == 279;
  return false;
}

// Bytes of one value; BigTIFF adds LONG8, SLONG8 and IFD8.
uint32_t TypeSize(const BlockReader& r, uint16_t type) {
  // In a classic block types 16 to 18 fall through to TifComTypeSize, which gives 0, and
  // ReadEntries then skips the entry.
  return r.big() && type >= 16 && type <= 18 ? 8 : TifComTypeSize(type);
}

// Reads the entries of the IFD at `at`; 0 offset of the next IFD (or 0).
// Classic entries are 12 bytes after a 2-byte count, BigTIFF ones 20 after
// an 8-byte count, with 8-byte counts and value fields.
bool ReadEntries(const BlockReader& r, uint64_t at, int32_t which, TifComIfd* ifd, uint64_t* next) {
  const uint32_t countBytes = r.big() ? 8 : 2, entryBytes = r.big() ? 20 : 12, inlineBytes = r.OffsetBytes();
  if (!r.Has(at, countBytes))
    return false;
  const uint64_t count = r.big() ? r.U64(at) : r.U16(at);
  // The division comes first: a BigTIFF count has 64 bits, and count * entryBytes could overflow
  // without it. Only a table that does not fit fails the IFD; a bad entry is merely skipped below.
  if (count > r.length() / entryBytes || !r.Has(at + countBytes, count * entryBytes))
    return false;
  for (uint64_t i = 0; i < count; i++) {
    uint64_t e = at + countBytes + i * entryBytes;
    TifComEntry entry;
    entry.tag = static_cast<uint16_t>(r.U16(e));
    entry.type = static_cast<uint16_t>(r.U16(e + 2));
    const uint64_t values = r.Offset(e + 4);
    // TifComEntry keeps a 32-bit count, so a larger BigTIFF count cannot be held and the entry is
    // dropped.
    if (values > 0xFFFFFFFFu)
      continue;
    entry.count = static_cast<uint32_t>(values);
    uint64_t bytes = uint64_t(TypeSize(r, entry.type)) * entry.count;
    // Tells an unknown type from a count of 0: a known type with no values is kept with empty
    // data.
    if (bytes == 0 && TypeSize(r, entry.type) == 0)
      continue;  // a type nobody can size
    const uint64_t field = e + 4 + inlineBytes;
    // Values that fit the field are stored in it, longer ones where it points. In a classic file
    // two SHORTs (4 bytes) are inline, three (6 bytes) are not.
    uint64_t from = bytes <= inlineBytes ? field : r.Offset(field);
    if (!r.Has(from, bytes) || !r.Spend(bytes))
      continue;  // points outside the block, or past the copy budget
    // A sub-IFD pointer must be a single value. The thumbnail's location tags are exempt, since
    // 273 and 279 are arrays when there are several strips.
    if (IsPointer(which, entry.tag) && entry.tag != 513 && entry.tag != 514 && entry.tag != 273 && entry.tag != 279 &&
        entry.count != 1)
      continue;
    // The bytes stay in the file's order; ValueU32 and TifComValueToHost convert them on use.
    entry.data.assign(r.At(from), r.At(from) + bytes);
    // Set sorts by tag, so the file's order does not matter; of two entries with the same tag the
    // later one stays.
    ifd->Set(std::move(entry));
  }
  const uint64_t tail = at + countBytes + count * entryBytes;
  *next = r.Has(tail, inlineBytes) ? r.Offset(tail) : 0;
  return true;
}

// The header: byte order, version 42 (classic) or, when allowed, 43
// (BigTIFF, offsets of 8 bytes); the first IFD's offset. False when it is
// no such header.
bool ReadHeader(const uint8_t* block, size_t length, bool allowBig, bool* motorola, bool* big, uint64_t* first) {
  // 8 bytes are a whole classic header: byte order, version and a 4-byte offset.
  if (!block || length < 8)
    return false;
  if (!((block[0] == 'I' && block[1] == 'I') || (block[0] == 'M' && block[1] == 'M')))
    return false;
  *motorola = block[0] == 'M';
  BlockReader probe(block, length, *motorola);
  const uint32_t version = probe.U16(2);
  *big = version == 43;
  if (version == 42) {
    *first = probe.U32(4);
    return true;
  }
  // A BigTIFF header has 16 bytes: the offset size (8) at 4, a zero at 6 and the first IFD's
  // offset at 8.
  if (!allowBig || version != 43 || length < 16 || probe.U16(4) != 8 || probe.U16(6) != 0)
    return false;
  *first = BlockReader(block, length, *motorola, true).U64(8);
  return true;
}

// IFDs may overlap, so a hostile file of n bytes could chain nearly n of
// them: the walk stops at this many pages.
constexpr uint64_t kMaxPages = 65536;

// The offsets of the IFD chain, at most up to `limit` of them: a loop, an
// offset of 0 or one outside the block ends it.
std::vector<uint64_t> IfdChain(const BlockReader& r, uint64_t first, uint64_t limit) {
  limit = std::min(limit, kMaxPages);
  std::vector<uint64_t> chain;
  std::set<uint64_t> seen;
  const uint32_t countBytes = r.big() ? 8 : 2, entryBytes = r.big() ? 20 : 12;
  // seen.insert fails on an offset met before, which ends a chain that loops.
  for (uint64_t at = first; at != 0 && chain.size() < limit && seen.insert(at).second;) {
    if (!r.Has(at, countBytes))
      break;
    const uint64_t count = r.big() ? r.U64(at) : r.U16(at);
    // The same bounds as in ReadEntries, so the entry table of each IFD in the result can be read
    // without a further check.
    if (count > r.length() / entryBytes || !r.Has(at + countBytes, count * entryBytes))
      break;
    chain.push_back(at);
    const uint64_t tail = at + countBytes + count * entryBytes;
    at = r.Has(tail, r.OffsetBytes()) ? r.Offset(tail) : 0;
  }
  return chain;
}

// Value i of a SHORT (3), LONG (4) or IFD (13) entry. Another type, or an index past the data,
// gives 0 instead of an error.
uint32_t ValueU32(const TifComExif& x, const TifComEntry& e, uint32_t i) {
  if (e.type == 3 && e.data.size() >= (i + 1) * 2)
    return x.U16(e.data.data() + i * 2);
  if ((e.type == 4 || e.type == 13) && e.data.size() >= (i + 1) * 4)
    return x.U32(e.data.data() + i * 4);
  return 0;
}

// A sub-IFD pointer: LONG, IFD or, in BigTIFF, LONG8 and IFD8.
uint64_t PointerValue(const TifComExif& x, const TifComEntry& e) {
  // The data are still in file order, so x.motorola must be set before this is called; ReadBlock
  // does so before it reads entries.
  if ((e.type == 16 || e.type == 18) && e.data.size() >= 8) {
    const uint64_t a = x.U32(e.data.data()), b = x.U32(e.data.data() + 4);
    return x.motorola ? (a << 32) | b : (b << 32) | a;
  }
  return ValueU32(x, e, 0);
}

// Builds a block in one byte order. The buffer starts with the TIFF header, so bytes.size() is at
// any time the file offset of the next byte written.
class BlockWriter {
 public:
  explicit BlockWriter(bool motorola) : motorola_(motorola) {}
  std::vector<uint8_t> bytes;
  void U16(uint32_t v) {
    if (motorola_)
      bytes.push_back(uint8_t(v >> 8)), bytes.push_back(uint8_t(v));
    else
      bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    // For 0x01020304 the Motorola shifts are 24, 16, 8, 0 and give 01 02 03 04; the Intel ones run
    // the other way and give 04 03 02 01.
    for (int i = 0; i < 4; i++)
      bytes.push_back(uint8_t(motorola_ ? v >> (24 - 8 * i) : v >> (8 * i)));
  }
  // Overwrites 4 bytes that are already in the buffer; it does not extend it.
  void Patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
      bytes[at + i] = uint8_t(motorola_ ? v >> (24 - 8 * i) : v >> (8 * i));
  }
  uint32_t Read32(size_t at) const {
    const uint8_t* p = bytes.data() + at;
    return motorola_ ? (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                     : p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
  }
  // TIFF wants IFDs and out-of-line values at even offsets.
  void Align() {
    if (bytes.size() & 1)
      bytes.push_back(0);
  }

 private:
  bool motorola_;
};

// WriteIfd records one for each entry, pointer or not, so that SlotOf can find any tag.
struct PointerSlot {
  uint16_t tag;
  size_t at;  // where the entry's value (or offset) is written
};

// Writes one IFD and its out-of-line values; the value fields of pointer
// tags are left for the caller to patch. Returns the next-IFD field's place.
size_t WriteIfd(BlockWriter& w, const TifComIfd& ifd, std::vector<PointerSlot>* slots) {
  // The count field has 16 bits, so the caller must have checked that there are no more than 65535
  // entries.
  w.U16(static_cast<uint32_t>(ifd.entries.size()));
  std::vector<size_t> valueAt;
  for (const TifComEntry& e : ifd.entries) {
    w.U16(e.tag), w.U16(e.type), w.U32(e.count);
    // The position of the value field, kept because out-of-line values are placed only after the
    // whole table is written.
    valueAt.push_back(w.bytes.size());
    uint8_t inline4[4] = {0, 0, 0, 0};
    // Short values are left-justified in the field and padded with zeros, in both byte orders.
    if (!e.data.empty() && e.data.size() <= 4)
      memcpy(inline4, e.data.data(), e.data.size());
    w.bytes.insert(w.bytes.end(), inline4, inline4 + 4);
  }
  size_t next = w.bytes.size();
  w.U32(0);
  for (size_t i = 0; i < ifd.entries.size(); i++) {
    const TifComEntry& e = ifd.entries[i];
    slots->push_back({e.tag, valueAt[i]});
    // The value goes behind the table and its offset replaces the zeros in the field.
    if (e.data.size() > 4) {
      w.Align();
      w.Patch32(valueAt[i], static_cast<uint32_t>(w.bytes.size()));
      w.bytes.insert(w.bytes.end(), e.data.begin(), e.data.end());
    }
  }
  // Leaves the end at an even offset, where the caller puts the next IFD or the thumbnail data.
  w.Align();
  return next;
}

// 0 means that the tag was not written. It cannot be a real place, since the header stands there.
size_t SlotOf(const std::vector<PointerSlot>& slots, uint16_t tag) {
  for (const PointerSlot& s : slots)
    if (s.tag == tag)
      return s.at;
  return 0;
}

// A LONG with a zero value that holds the room until the real offset or size is patched in.
TifComEntry PointerEntry(uint16_t tag) {
  TifComEntry e;
  e.tag = tag, e.type = 4, e.count = 1, e.data.assign(4, 0);
  return e;
}

}  // namespace

// Indexed by the TIFF type: 3 (SHORT) gives 2, 5 (RATIONAL) gives 8. 0 means an unknown type, and
// callers drop such entries.
uint32_t TifComTypeSize(uint16_t type) {
  static const uint8_t kSizes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < 14 ? kSizes[type] : 0;
}

// The pointer is good only until the next Set or Remove on this IFD, as both can move the entries.
TifComEntry* TifComIfd::Find(uint16_t tag) {
  for (TifComEntry& e : entries)
    if (e.tag == tag)
      return &e;
  return nullptr;
}

// Keeps the entries in ascending tag order and each tag single. The binary search relies on that
// order, and TIFF asks for it in the file.
void TifComIfd::Set(TifComEntry entry) {
  auto at = std::lower_bound(entries.begin(), entries.end(), entry.tag,
                             [](const TifComEntry& e, uint16_t tag) { return e.tag < tag; });
  if (at != entries.end() && at->tag == entry.tag)
    *at = std::move(entry);
  else
    entries.insert(at, std::move(entry));
}

bool TifComIfd::Remove(uint16_t tag) {
  for (size_t i = 0; i < entries.size(); i++)
    if (entries[i].tag == tag) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

// The result points into this object; an unknown number gives null.
TifComIfd* TifComExif::Ifd(int32_t which) {
  switch (which) {
    case kTifIfdImage: return &image;
    case kTifIfdThumbnail: return &thumbnail;
    case kTifIfdExif: return &exif;
    case kTifIfdGps: return &gps;
    case kTifIfdInterop: return &interop;
    default: return nullptr;
  }
}

uint32_t TifComExif::U16(const uint8_t* p) const { return motorola ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8); }
uint32_t TifComExif::U32(const uint8_t* p) const {
  return motorola ? (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                  : p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

namespace {

// Parses one page with its sub-IFDs and, if asked, its thumbnail into *out. A bad header leaves
// *out alone; later failures leave it reset.
int32_t ReadBlock(const uint8_t* block, size_t length, TifComExif* out, bool thumbnail, int32_t page, bool allowBig) {
  bool motorola = false, big = false;
  uint64_t first = 0;
  if (!out || !ReadHeader(block, length, allowBig, &motorola, &big, &first))
    return VK_ERR_FORMAT;
  *out = TifComExif();
  out->motorola = motorola;
  BlockReader r(block, length, motorola, big);
  if (page > 1) {
    // The chain is followed only as far as the wanted page, which is then its last element.
    const std::vector<uint64_t> chain = IfdChain(r, first, static_cast<uint64_t>(page));
    // An empty chain means that not even the first IFD could be read; a short one means that the
    // file has no such page.
    if (chain.size() < static_cast<size_t>(page))
      return chain.empty() ? VK_ERR_FORMAT : VK_ERR_TAG_ABSENT;
    first = chain.back();
  }
  std::set<uint64_t> seen;  // IFD offsets already read: a loop ends there
  uint64_t next = 0;
  seen.insert(first);
  if (!ReadEntries(r, first, kTifIfdImage, &out->image, &next))
    return VK_ERR_FORMAT;
  auto sub = [&](TifComIfd& parent, uint16_t tag, int32_t which, TifComIfd* target) {
    TifComEntry* e = parent.Find(tag);
    if (!e)
      return;
    // The offset is taken before the pointer entry may be removed, which would leave e dangling.
    uint64_t at = PointerValue(*out, *e), ignored = 0;
    // A pointer that leads to an IFD already read, or to an unreadable one, is dropped with its
    // sub-IFD; the rest of the page still loads.
    if (e->count != 1 || !seen.insert(at).second || !ReadEntries(r, at, which, target, &ignored))
      parent.Remove(tag);
  };
  sub(out->image, kTifIfdExif, kTifIfdExif, &out->exif);
  sub(out->image, kTifIfdGps, kTifIfdGps, &out->gps);
  // Must follow the Exif IFD, as the interoperability pointer is an entry of that IFD.
  sub(out->exif, kTifIfdInterop, kTifIfdInterop, &out->interop);
  uint64_t ignored = 0;
  // In an Exif block the thumbnail is the IFD that follows the image's own. If it is missing or
  // damaged, the read still succeeds without it.
  if (thumbnail && next != 0 && seen.insert(next).second && ReadEntries(r, next, kTifIfdThumbnail, &out->thumbnail, &ignored)) {
    out->hasThumbnail = true;
    TifComIfd& t = out->thumbnail;
    TifComEntry* offset = t.Find(513);
    TifComEntry* size = t.Find(514);
    if (offset && size) {
      uint32_t at = ValueU32(*out, *offset, 0), n = ValueU32(*out, *size, 0);
      // A range outside the block or past the copy budget leaves the JPEG thumbnail empty.
      if (r.Has(at, n) && n > 0 && r.Spend(n))
        out->jpegThumbnail.assign(r.At(at), r.At(at) + n);
    }
    TifComEntry* strips = t.Find(273);
    TifComEntry* counts = t.Find(279);
    // The arrays were bounded by the block when read: their counts cannot
    // exceed a quarter of it.
    if (strips && counts && strips->count == counts->count) {
      for (uint32_t i = 0; i < strips->count; i++) {
        uint32_t at = ValueU32(*out, *strips, i), n = ValueU32(*out, *counts, i);
        // One bad strip discards them all, since a partial list would no longer match the
        // thumbnail's other tags.
        if (!r.Has(at, n) || !r.Spend(n)) {
          out->stripThumbnail.clear();
          break;
        }
        out->stripThumbnail.emplace_back(r.At(at), r.At(at) + n);
      }
    }
    // These tags hold places in the old block. TifComBuildPageIfd makes new ones from the copied
    // data, so they must not survive the read; offset, size, strips and counts are invalid after
    // this.
    t.Remove(513), t.Remove(514), t.Remove(273), t.Remove(279);
  }
  return VK_SUCCESS;
}

}  // namespace

// Exif blocks are classic TIFF, so BigTIFF is refused here.
int32_t TifComReadIfdFromBuffer(const uint8_t* block, size_t length, TifComExif* out, bool thumbnail) {
  return ReadBlock(block, length, out, thumbnail, 1, false);
}

// Pages count from 1, and BigTIFF is accepted. No thumbnail is read, because in a multi-page file
// the next IFD is the next page.
int32_t TifComReadPageFromBuffer(const uint8_t* block, size_t length, int32_t page, TifComExif* out) {
  return page < 1 ? VK_ERR_INVALID_PARAMETER : ReadBlock(block, length, out, false, page, true);
}

int32_t TifComCountPages(const uint8_t* block, size_t length) {
  bool motorola = false, big = false;
  uint64_t first = 0;
  if (!ReadHeader(block, length, true, &motorola, &big, &first))
    return VK_ERR_FORMAT;
  const std::vector<uint64_t> chain = IfdChain(BlockReader(block, length, motorola, big), first, UINT64_MAX);
  if (chain.empty())
    return VK_ERR_FORMAT;
  // IfdChain stops at kMaxPages, so the count fits an int32_t; a longer chain is reported as 65536
  // pages.
  return static_cast<int32_t>(chain.size());
}

int32_t TifComDeletePage(const uint8_t* block, size_t length, int32_t page, std::vector<uint8_t>* out) {
  bool motorola = false, big = false;
  uint64_t first = 0;
  if (page < 1)
    return VK_ERR_INVALID_PARAMETER;
  if (!ReadHeader(block, length, true, &motorola, &big, &first))
    return VK_ERR_FORMAT;
  const BlockReader r(block, length, motorola, big);
  const std::vector<uint64_t> chain = IfdChain(r, first, UINT64_MAX);
  if (chain.empty())
    return VK_ERR_FORMAT;
  if (static_cast<size_t>(page) > chain.size())
    return VK_ERR_TAG_ABSENT;
  if (chain.size() == 1)
    return VK_ERR_NOT_AVAILABLE;  // a TIFF file keeps one page at least
  const uint32_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, offsetBytes = r.OffsetBytes();
  // Place of an IFD's next-IFD field. IfdChain has checked the table, and for an IFD with a
  // successor in the chain the field itself too.
  auto tailOf = [&](uint64_t at) { return at + countBytes + (big ? r.U64(at) : r.U16(at)) * entryBytes; };
  // The page's IFD leaves the chain: whatever pointed at it points at the
  // IFD after it (0 after the last). Its data stay as unused bytes.
  const size_t k = static_cast<size_t>(page) - 1;
  // Taken from the chain and not from the file, so a last page that points back into a loop gives
  // 0.
  const uint64_t next = k + 1 < chain.size() ? chain[k + 1] : 0;
  // The first page is pointed at by the header, at 8 in BigTIFF and 4 in classic files. Otherwise
  // it is the field of the page before: deleting page 2 of 3 writes chain[2] behind the IFD at
  // chain[0].
  const uint64_t slot = k == 0 ? (big ? 8 : 4) : tailOf(chain[k - 1]);
  out->assign(block, block + length);
  for (uint32_t i = 0; i < offsetBytes; i++) {
    // The value is written in file order: with 4 bytes, Motorola's first byte is next >> 24 and
    // Intel's is next >> 0.
    const uint32_t shift = 8 * (motorola ? offsetBytes - 1 - i : i);
    (*out)[slot + i] = static_cast<uint8_t>(next >> shift);
  }
  return VK_SUCCESS;
}

int32_t TifComBuildPageIfd(const TifComExif& source, std::vector<uint8_t>* block) {
  // A copy, since pointer and thumbnail entries are changed below and the source must stay as it
  // is.
  TifComExif x = source;
  // Pointer entries follow the sub-IFDs that are present.
  auto pointer = [](TifComIfd& parent, uint16_t tag, const TifComIfd& child) {
    if (child.entries.empty())
      parent.Remove(tag);
    else
      parent.Set(PointerEntry(tag));
  };
  // The interoperability pointer is settled first: an Exif IFD that held nothing else becomes
  // empty when it goes, and then loses its own pointer in the next step.
  pointer(x.exif, kTifIfdInterop, x.interop);
  pointer(x.image, kTifIfdExif, x.exif);
  pointer(x.image, kTifIfdGps, x.gps);
  // A JPEG thumbnail takes precedence; strips are written only without one.
  if (!x.jpegThumbnail.empty()) {
    x.thumbnail.Set(PointerEntry(513));
    TifComEntry n = PointerEntry(514);
    x.thumbnail.Set(n);
  } else if (!x.stripThumbnail.empty()) {
    TifComEntry offsets = PointerEntry(273), counts = PointerEntry(279);
    // One LONG per strip in both entries, zero until the strips are placed. WriteIfd thereby
    // reserves room for the arrays.
    offsets.count = counts.count = static_cast<uint32_t>(x.stripThumbnail.size());
    offsets.data.assign(offsets.count * 4, 0), counts.data.assign(counts.count * 4, 0);
    x.thumbnail.Set(offsets), x.thumbnail.Set(counts);
  }
  for (const TifComIfd* ifd : {&x.image, &x.exif, &x.gps, &x.interop, &x.thumbnail})
    if (ifd->entries.size() > 65535)
      return VK_ERR_CMP_808;
  BlockWriter w(x.motorola);
  w.bytes.push_back(x.motorola ? 'M' : 'I'), w.bytes.push_back(x.motorola ? 'M' : 'I');
  // Version 42, then the first IFD's offset: it follows this 8-byte header directly.
  w.U16(42), w.U32(8);
  std::vector<PointerSlot> image, exif, gps, interop, thumb;
  size_t imageNext = WriteIfd(w, x.image, &image);
  auto child = [&](const std::vector<PointerSlot>& parent, uint16_t tag, const TifComIfd& ifd,
                   std::vector<PointerSlot>* slots) {
    if (ifd.entries.empty())
      return;
    // Must run before WriteIfd, while the end of the buffer is still the place where the child
    // starts. The pointer step above made sure that a child with entries has a slot in its parent.
    w.Patch32(SlotOf(parent, tag), static_cast<uint32_t>(w.bytes.size()));
    WriteIfd(w, ifd, slots);
  };
  child(image, kTifIfdExif, x.exif, &exif);
  // Needs the slots that writing the Exif IFD has just filled in.
  child(exif, kTifIfdInterop, x.interop, &interop);
  child(image, kTifIfdGps, x.gps, &gps);
  // Thumbnail data without hasThumbnail are not written.
  bool thumbnail = x.hasThumbnail && !x.thumbnail.entries.empty();
  if (thumbnail) {
    w.Patch32(imageNext, static_cast<uint32_t>(w.bytes.size()));
    WriteIfd(w, x.thumbnail, &thumb);
    if (!x.jpegThumbnail.empty()) {
      w.Patch32(SlotOf(thumb, 513), static_cast<uint32_t>(w.bytes.size()));
      w.Patch32(SlotOf(thumb, 514), static_cast<uint32_t>(x.jpegThumbnail.size()));
      w.bytes.insert(w.bytes.end(), x.jpegThumbnail.begin(), x.jpegThumbnail.end());
    } else {
      size_t offsets = SlotOf(thumb, 273), counts = SlotOf(thumb, 279);
      // One strip's offset and count sit in the entry itself; more are
      // arrays the entry points at.
      bool inlineValue = x.stripThumbnail.size() == 1;
      // With three strips the offsets take 12 bytes and lie outside the entry; its field then
      // holds the array's place, which WriteIfd patched in and Read32 gets back.
      size_t offsetArray = inlineValue ? offsets : w.Read32(offsets);
      size_t countArray = inlineValue ? counts : w.Read32(counts);
      for (size_t i = 0; i < x.stripThumbnail.size(); i++) {
        const std::vector<uint8_t>& s = x.stripThumbnail[i];
        w.Align();
        w.Patch32(offsetArray + i * 4, static_cast<uint32_t>(w.bytes.size()));
        w.Patch32(countArray + i * 4, static_cast<uint32_t>(s.size()));
        w.bytes.insert(w.bytes.end(), s.begin(), s.end());
      }
    }
  }
  // Checked before *block is assigned, so a block that is too large leaves the caller's data
  // alone.
  if (w.bytes.size() > kMaxExifBlock)
    return VK_ERR_CMP_808;
  *block = std::move(w.bytes);
  return VK_SUCCESS;
}

namespace {

// Bytes swapped per unit: rationals are two LONGs.
uint32_t SwapUnit(uint16_t type) {
  if (type >= 16 && type <= 18)
    return 8;  // BigTIFF's LONG8, SLONG8, IFD8
  uint32_t size = TifComTypeSize(type);
  // RATIONAL (5) and SRATIONAL (10) have 8 bytes but are swapped as two halves of 4, or numerator
  // and denominator would change places.
  return type == 5 || type == 10 ? 4 : size;
}

// Only Motorola data are reversed, which suits a little-endian host. Reversing is its own inverse,
// so this serves both directions: the SHORT 00 2A becomes 2A 00 and back. Bytes after the last
// whole unit stay as they are.
std::vector<uint8_t> Swapped(bool motorola, uint16_t type, const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(data, data + size);
  uint32_t unit = SwapUnit(type);
  if (motorola && unit > 1)
    for (size_t i = 0; i + unit <= out.size(); i += unit)
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i + unit));
  return out;
}

}  // namespace

std::vector<uint8_t> TifComValueToHost(const TifComExif& exif, const TifComEntry& e) {
  return Swapped(exif.motorola, e.type, e.data.data(), e.data.size());
}

std::vector<uint8_t> TifComValueFromHost(bool motorola, uint16_t type, const void* data, size_t size) {
  return Swapped(motorola, type, static_cast<const uint8_t*>(data), size);
}

namespace {

// A TIFF file through a read-only mapping, handed to `read`.
template <typename Read>
int32_t WithMappedFile(const char* path, Read read) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return VK_ERR_FILE_NOT_OPENED;
  struct stat st;
  // Only a regular file with room for a TIFF header is mapped; this also keeps a length of 0 away
  // from mmap.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 8) {
    close(fd);
    return VK_ERR_FORMAT;
  }
  void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (map == MAP_FAILED)
    return VK_ERR_FILE_READ;
  // The bytes are there only during this call, so `read` must copy what it wants to keep.
  int32_t status = read(static_cast<const uint8_t*>(map), static_cast<size_t>(st.st_size));
  munmap(map, static_cast<size_t>(st.st_size));
  return status;
}

}  // namespace

int32_t TifComReadFileIfd(const char* path, TifComExif* out, int32_t page) {
  // The entries hold copies of their values, so *out outlives the mapping.
  return WithMappedFile(path, [&](const uint8_t* b, size_t n) { return TifComReadPageFromBuffer(b, n, page, out); });
}

int32_t TifComCountFilePages(const char* path) {
  return WithMappedFile(path, [&](const uint8_t* b, size_t n) { return TifComCountPages(b, n); });
}

// Makes an Exif block from a page of a TIFF file. Tags that describe the page's pixel data are
// left behind, as those data do not come along.
int32_t TifComFilterExifBlock(const TifComExif& page, std::vector<uint8_t>* block) {
  TifComExif x;
  x.motorola = page.motorola;
  // Besides ASCII texts only orientation (274), the two resolutions (282, 283) and their unit
  // (296) are kept. The sub-IFD pointers are dropped here and set anew by TifComBuildPageIfd.
  for (const TifComEntry& e : page.image.entries)
    if (e.type == 2 || e.tag == 274 || e.tag == 282 || e.tag == 283 || e.tag == 296)
      x.image.Set(e);
  // BigTIFF's 8-byte types have no place in an Exif block.
  auto classic = [](const TifComIfd& from, TifComIfd* to) {
    // A BigTIFF interoperability pointer of type LONG8 or IFD8 also goes here; it comes back as a
    // LONG if that IFD has entries.
    for (const TifComEntry& e : from.entries)
      if (TifComTypeSize(e.type) != 0)
        to->Set(e);
  };
  classic(page.exif, &x.exif);
  classic(page.interop, &x.interop);
  classic(page.gps, &x.gps);
  return TifComBuildPageIfd(x, block);
}

// Appends the page's data, long values and IFD to a copy of the file, then links the IFD at the
// end of the chain. An empty file starts a new classic one. *out is assigned only on success.
int32_t TifComAppendStripPage(const std::vector<uint8_t>& file, const TifComStripPage& page,
                              const std::vector<std::vector<uint8_t>>& chunks, std::vector<uint8_t>* out) {
  const bool tiled = page.tileWidth > 0 && page.tileHeight > 0;
  // Without tiles the image is a single strip, so there must be exactly one chunk.
  if (chunks.empty() || (!tiled && chunks.size() != 1))
    return VK_ERR_INVALID_PARAMETER;
  // page.motorola counts only for a new file; ReadHeader replaces it with the byte order of an
  // existing one.
  bool motorola = page.motorola, big = false;
  uint64_t first = 0, slot = 4;  // where the pointer to the new IFD goes
  if (!file.empty()) {
    if (!ReadHeader(file.data(), file.size(), true, &motorola, &big, &first))
      return VK_ERR_FORMAT;
    const BlockReader r(file.data(), file.size(), motorola, big);
    const std::vector<uint64_t> chain = IfdChain(r, first, UINT64_MAX);
    if (chain.empty())
      return VK_ERR_FORMAT;
    const uint64_t last = chain.back();
    const uint64_t count = big ? r.U64(last) : r.U16(last);
    const uint64_t tail = last + (big ? 8 : 2) + count * (big ? 20 : 12);
    // The last IFD must have a next-IFD field that holds 0, as that field takes the new page's
    // offset. A chain cut off at kMaxPages is refused here too.
    if (!r.Has(tail, r.OffsetBytes()) || r.Offset(tail) != 0)
      return VK_ERR_FORMAT;  // a chain that ends in a loop or outside the file
    slot = tail;
  }
  BlockWriter w(motorola);
  // Old bytes keep their places, so the offsets inside the file stay valid; only the field at slot
  // changes.
  w.bytes = file;
  if (file.empty()) {
    w.bytes.push_back(motorola ? 'M' : 'I'), w.bytes.push_back(motorola ? 'M' : 'I');
    // The zero is the first IFD's offset, at 4 as slot says, and is patched at the end.
    w.U16(42), w.U32(0);
  }
  const uint32_t offsetBytes = big ? 8 : 4;
  auto putOffset = [&](uint64_t v) {
    if (big) {
      const uint32_t high = static_cast<uint32_t>(v >> 32), low = static_cast<uint32_t>(v);
      // A 64-bit value as two 32-bit halves; the byte order decides which half comes first as well
      // as the order within each.
      w.U32(motorola ? high : low), w.U32(motorola ? low : high);
    } else {
      w.U32(static_cast<uint32_t>(v));
    }
  };
  auto patchOffset = [&](uint64_t at, uint64_t v) {
    for (uint32_t i = 0; i < offsetBytes; i++)
      w.bytes[at + i] = static_cast<uint8_t>(v >> (8 * (motorola ? offsetBytes - 1 - i : i)));
  };
  std::vector<uint64_t> chunkAt, chunkSize;
  for (const std::vector<uint8_t>& chunk : chunks) {
    w.Align();
    // Taken after Align, as this is the offset that goes into tag 273 or 324.
    chunkAt.push_back(w.bytes.size());
    chunkSize.push_back(chunk.size());
    w.bytes.insert(w.bytes.end(), chunk.begin(), chunk.end());
  }
  w.Align();
  // Values, each a list of units in the file's byte order.
  struct Entry {
    uint16_t tag, type;
    std::vector<uint64_t> values;
  };
  const uint16_t offsetType = big ? 16 : 4;
  // TIFF wants ascending tags and nothing sorts this list, so each push below must stay at its
  // place in the order. Tag 258 has one value per sample: samples 3 and bits 8 give 8, 8, 8.
  std::vector<Entry> entries = {
      {256, 4, {page.width}},
      {257, 4, {page.height}},
      {258, 3, std::vector<uint64_t>(page.samples, page.bits)},
      {259, 3, {page.compression}},
      {262, 3, {page.photometric}},
  };
  if (!tiled)
    entries.push_back({273, offsetType, chunkAt});
  entries.push_back({277, 3, {page.samples}});
  if (!tiled) {
    // Rows per strip equal the height, in line with the single strip.
    entries.push_back({278, 4, {page.height}});
    entries.push_back({279, offsetType, chunkSize});
  }
  if (page.xResolution > 0 && page.yResolution > 0) {
    // A rational with denominator 1; the cast drops any fraction. Unit 2 in tag 296 is the inch.
    entries.push_back({282, 5, {static_cast<uint64_t>(page.xResolution), 1}});
    entries.push_back({283, 5, {static_cast<uint64_t>(page.yResolution), 1}});
  }
  entries.push_back({284, 3, {1}});
  if (page.xResolution > 0 && page.yResolution > 0)
    entries.push_back({296, 3, {2}});
  if (tiled) {
    entries.push_back({322, 4, {page.tileWidth}});
    entries.push_back({323, 4, {page.tileHeight}});
    entries.push_back({324, offsetType, chunkAt});
    entries.push_back({325, offsetType, chunkSize});
  }
  // Photometric 5 is separated colour, and ink set 1 declares it CMYK.
  if (page.photometric == 5)
    entries.push_back({332, 3, {1}});
  // Photometric 6 is YCbCr, whose readers need the chroma subsampling factors.
  if (page.photometric == 6)
    entries.push_back({530, 3, {page.hSubsampling, page.vSubsampling}});
  // Size of one listed unit, not of one TIFF value: a RATIONAL is listed as two LONGs, so its unit
  // has 4 bytes.
  auto unitBytes = [&](uint16_t type) -> uint32_t { return type == 3 ? 2 : type == 16 ? 8 : 4; };
  auto putUnit = [&](uint16_t type, uint64_t v) {
    if (type == 3)
      w.U16(static_cast<uint32_t>(v));
    else if (type == 16)
      putOffset(v);
    else
      w.U32(static_cast<uint32_t>(v));
  };
  // Values longer than the entry's field go before the IFD.
  std::vector<uint64_t> valueAt(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); i++) {
    const Entry& e = entries[i];
    // The field is 4 bytes wide, or 8 in BigTIFF. A RATIONAL or three SHORTs therefore go outside
    // in a classic file and stay inline in BigTIFF.
    if (e.values.size() * unitBytes(e.type) <= offsetBytes)
      continue;
    w.Align();
    // 0 stays the mark of an inline value; no real place is 0, as the header comes first.
    valueAt[i] = w.bytes.size();
    for (uint64_t v : e.values)
      putUnit(e.type, v);
  }
  w.Align();
  const uint64_t ifdAt = w.bytes.size();
  if (big)
    putOffset(entries.size());
  else
    w.U16(static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); i++) {
    const Entry& e = entries[i];
    w.U16(e.tag), w.U16(e.type);
    const uint64_t count = e.type == 5 ? e.values.size() / 2 : e.values.size();  // a RATIONAL is two LONGs
    if (big)
      putOffset(count);
    else
      w.U32(static_cast<uint32_t>(count));
    const size_t field = w.bytes.size();
    // Either the place of the values written above, or the values themselves.
    if (valueAt[i]) {
      putOffset(valueAt[i]);
    } else {
      for (uint64_t v : e.values)
        putUnit(e.type, v);
      // Fills the field up, so that the next entry starts at its fixed distance.
      while (w.bytes.size() < field + offsetBytes)
        w.bytes.push_back(0);
    }
  }
  // The new page is the last one, so its next-IFD field is 0.
  putOffset(0);
  // Classic offsets have 32 bits. Those past 4 GB were cut short when written, so the result is
  // given up here before it reaches *out.
  if (!big && w.bytes.size() > 0xFFFFFFFFu)
    return VK_ERR_BAD_POSITION;
  // Links the new page in, through the header of a new file or the next-IFD field of the former
  // last page.
  patchOffset(slot, ifdAt);
  *out = std::move(w.bytes);
  return VK_SUCCESS;
}
