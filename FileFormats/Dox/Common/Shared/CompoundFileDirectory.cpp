/*
 * Holds a compound file's directory as a flat vector of entries that link to one another by index,
 * with the root at index 0. Load fills the vector from 128-byte records and Save writes it back.
 * Path lookups split the path and descend one storage per component, searching a binary tree of
 * siblings at each level. Creating and deleting entries relinks those trees and records which
 * directory sectors changed, so that Flush writes just those. Because index 0 is the root, the
 * searches can return 0 for "not found".
 */
#include "CompoundFileDirectory.h"

#include <algorithm>

#include "CompoundFile.h"
#include "CompoundFileUpperCase.h"

namespace {
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
// 31 units and a terminator fill the 64 bytes in front of the length field at offset 0x40.
constexpr size_t kMaxNameChars = 31;
const char16_t kRootName[] = u"Root Entry";

const uint8_t kClsidWordProcessing[16] = {0x06, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const uint8_t kClsidSpreadsheet[16] = {0x06, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const uint8_t kClsidPresentation[16] = {0x10, 0x8D, 0x81, 0x64, 0x9B, 0x4F, 0xCF, 0x11,
                                        0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8};

// Null for a kind without a class id; SaveEntry then leaves those 16 bytes zero.
const uint8_t* ClsidOf(CfbDocKind kind) {
  switch (kind) {
    case CfbDocKind::WordProcessing: return kClsidWordProcessing;
    case CfbDocKind::Spreadsheet: return kClsidSpreadsheet;
    case CfbDocKind::Presentation: return kClsidPresentation;
    default: return nullptr;
  }
}

// Splits a path into its components; an empty result with `root` set names
// the root. False for an empty path.
bool SplitPath(const std::string& path, std::vector<std::string>& parts, bool& root) {
  parts.clear();
  root = false;
  if (path.empty()) return false;
  size_t from = path[0] == '/' ? 1 : 0;
  if (from == path.size()) {
    root = true;
    return true;
  }
  // "/A/B/" starts at 1 and gives "A" and "B"; the last slash moves `from` to the size, 5, and
  // ends the loop. A doubled separator inside a path gives an empty component.
  for (;;) {
    const size_t slash = path.find('/', from);
    if (slash == std::string::npos) {
      parts.push_back(path.substr(from));
      break;
    }
    parts.push_back(path.substr(from, slash - from));
    from = slash + 1;
    if (from == path.size()) break;  // a trailing separator adds nothing
  }
  return true;
}

// Expects `out` to be zeroed already, since the terminator is not written. The stored length is in
// bytes and counts the terminator: "Root Entry" has 10 units and stores 22.
void WriteName(uint8_t* out, const CfbName& name) {
  const size_t chars = std::min(name.size(), kMaxNameChars);
  for (size_t i = 0; i < chars; ++i) CfbPutLe16(out + 2 * i, name[i]);
  CfbPutLe16(out + 0x40, 2 * chars + 2);
}
}  // namespace

CfbDirectory::CfbDirectory(uint64_t sector_size, CfbDocKind kind) : doc_kind(kind) { Clear(sector_size); }

// Leaves a directory that holds nothing but an empty root. The root's start and size set here
// never reach the file, because SaveEntry takes them from its ministream arguments.
void CfbDirectory::Clear(uint64_t sector_size) {
  entries.assign(1, CfbDirEntry{});
  CfbDirEntry& root = entries[0];
  root.valid = true;
  root.name = kRootName;
  root.dir = true;
  root.size = 0;
  root.start = kCfbFreeSect;
  root.prev = root.next = root.child = kCfbNoStream;
  MarkDirty(0, sector_size);
}

// Replaces all entries, so pointers from Entry or FindOrCreateEntry are no longer usable
// afterwards. Trailing bytes that do not fill a whole record are ignored, and nothing is marked as
// changed.
void CfbDirectory::Load(const uint8_t* bytes, uint64_t length) {
  const uint64_t count = length / kCfbDirEntryBytes;
  std::vector<CfbDirEntry> loaded(count);
  CfbByteReader in(bytes, length);
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = i * kCfbDirEntryBytes;
    CfbDirEntry& e = loaded[i];
    const uint64_t name_length = in.U16(at + 0x40);
    const uint8_t type = in.U8(at + 0x42);
    if (name_length != 0) {
      // The units as stored, up to the terminator: written back unchanged.
      const uint64_t limit = std::min<uint64_t>(name_length, 64);
      for (uint64_t off = 0; off < limit; off += 2) {
        const uint16_t unit = static_cast<uint16_t>(in.U16(at + off));
        if (unit == 0) break;
        e.name.push_back(static_cast<char16_t>(unit));
      }
    }
    // An entry of another type, or without a name, still keeps its slot, because links are indexes
    // into the vector. It only becomes invalid, which lets TakeUnusedEntry hand it out again.
    e.valid = (type == kTypeStorage || type == kTypeStream || type == kTypeRoot) && name_length != 0;
    e.dir = type != kTypeStream;
    e.prev = in.U32(at + 0x44);
    e.next = in.U32(at + 0x48);
    e.child = in.U32(at + 0x4C);
    e.start = in.U32(at + 0x74);
    e.size = in.U32(at + 0x78);
  }
  entries.swap(loaded);
}

void CfbDirectory::SaveEntry(uint64_t index, uint8_t* out, uint64_t ministream_start,
                             uint64_t ministream_size) const {
  const CfbDirEntry& e = entries[index];
  // Clears the name padding and the fields that are not written below; WriteName depends on this
  // for its terminator.
  memset(out, 0, kCfbDirEntryBytes);
  if (index == 0) {
    WriteName(out, kRootName);
    out[0x42] = kTypeRoot;
    out[0x43] = 0;
    CfbPutLe32(out + 0x44, kCfbNoStream);
    CfbPutLe32(out + 0x48, kCfbNoStream);
    CfbPutLe32(out + 0x4C, e.child);
    if (const uint8_t* clsid = ClsidOf(doc_kind)) memcpy(out + 0x50, clsid, 16);
    CfbPutLe32(out + 0x74, ministream_start);
    CfbPutLe32(out + 0x78, ministream_size);
    return;
  }
  WriteName(out, e.name);
  // A deleted entry is written with its old name and links. Type 0 alone marks it as unused, and
  // Load turns that back into `valid == false`.
  out[0x42] = !e.valid ? 0 : e.dir ? kTypeStorage : kTypeStream;
  out[0x43] = 1;
  CfbPutLe32(out + 0x44, e.prev);
  CfbPutLe32(out + 0x48, e.next);
  CfbPutLe32(out + 0x4C, e.child);
  CfbPutLe32(out + 0x74, e.start);
  CfbPutLe32(out + 0x78, e.size);
}

void CfbDirectory::Save(uint8_t* bytes, uint64_t capacity, uint64_t ministream_start,
                        uint64_t ministream_size) const {
  // Slots after the last entry stay zero, so a later Load sees them as unused entries.
  memset(bytes, 0, capacity);
  const uint64_t fits = std::min<uint64_t>(entries.size(), capacity / kCfbDirEntryBytes);
  for (uint64_t i = 0; i < fits; ++i)
    SaveEntry(i, bytes + i * kCfbDirEntryBytes, ministream_start, ministream_size);
}

// `chain` lists the directory's sectors in order, and `changed_sectors` holds positions in that
// chain, not sector numbers. The whole directory is serialised, but only the marked positions are
// written.
void CfbDirectory::Flush(const std::vector<uint64_t>& chain, CfbFile& file, uint64_t sector_size,
                         uint64_t ministream_start, uint64_t ministream_size) {
  // Storages own no data, so their size and start are reset before saving; a new storage still has
  // the kCfbEndOfChain given to it on creation. The loop starts at 1 because the root's fields
  // describe the ministream.
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].dir) {
      entries[i].size = 0;
      entries[i].start = kCfbFreeSect;
    }
  }
  if (!chain.empty() && !changed_sectors.empty()) {
    KernelBuffer buffer;
    if (buffer.Allocate(chain.size() * sector_size)) {
      Save(buffer.data(), buffer.size(), ministream_start, ministream_size);
      for (size_t i = 0; i < chain.size(); ++i) {
        if (std::find(changed_sectors.begin(), changed_sectors.end(), i) != changed_sectors.end())
          file.WriteBigSector(chain[i], 0, buffer.data() + i * sector_size, sector_size);
      }
    }
  }
  changed_sectors.clear();
}

// Turns an entry index into a position in the directory chain: a 512-byte sector holds 4 entries,
// so entry 9 marks position 2. A position is listed once however many of its entries change.
void CfbDirectory::MarkDirty(uint64_t entry, uint64_t sector_size) {
  const uint64_t per_sector = sector_size / kCfbDirEntryBytes;
  if (per_sector == 0) return;
  const uint64_t k = entry / per_sector;
  if (std::find(changed_sectors.begin(), changed_sectors.end(), k) == changed_sectors.end())
    changed_sectors.push_back(k);
}

uint16_t CfbDirectory::UpperUnit(uint16_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? static_cast<uint16_t>(c - 0x20) : c;
  const CfbUpperRun* runs = kCfbUpperRuns;
  size_t lo = 0, hi = sizeof(kCfbUpperRuns) / sizeof(kCfbUpperRuns[0]);
  while (lo < hi) {  // the last run whose first unit is not above c
    const size_t mid = (lo + hi) / 2;
    if (runs[mid].first <= c)
      lo = mid + 1;
    else
      hi = mid;
  }
  // `lo` is now the number of runs that begin at or before c, so 0 means that c lies below the
  // whole table. The search needs the runs in ascending order of `first`.
  if (lo == 0) return c;
  const CfbUpperRun& run = runs[lo - 1];
  // A step above 1 describes a run in which only some units change: with a step of 2, those at an
  // odd distance from `first` are returned as they are.
  if (c > run.last || (c - run.first) % run.step != 0) return c;
  return static_cast<uint16_t>(c + run.offset);
}

namespace {
bool StartsWithControl(const CfbName& name) { return !name.empty() && name[0] < 32; }

// Surrogate values are not rejected, because NameText passes lone ones through here as three
// bytes. U+20AC, for instance, becomes E2 82 AC.
void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
}  // namespace

CfbName CfbDirectory::Latin1Name(const std::string& text) {
  CfbName name(text.size(), u'\0');
  // The cast to uint8_t matters where char is signed: byte E9 would otherwise widen to U+FFE9
  // instead of U+00E9.
  for (size_t i = 0; i < text.size(); ++i) name[i] = static_cast<uint8_t>(text[i]);
  return name;
}

// Decodes into a local buffer, so `name` is untouched whenever the result is false.
bool CfbDirectory::Utf8Name(const std::string& text, CfbName& name) {
  CfbName units;
  bool wide = false;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      units.push_back(b);
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp, min;
    // C0 and C1 are left out because they could only begin overlong forms. `min` is the smallest
    // code point that needs this many bytes.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1Fu, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0Fu, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07u, min = 0x10000;
    } else {
      return false;
    }
    // `n - i` still counts the lead byte, so this rejects a sequence cut off by the end of the
    // text before the loop reads past it.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // E0 80 80 decodes to 0, below its minimum of 0x800. F4 90 80 80 decodes to 0x110000, so the
    // upper limit is needed even with a permitted lead byte.
    if (cp < min || cp > 0x10FFFF) return false;  // overlong or out of range
    // A surrogate on its own (as NameText writes a lone one) is its unit.
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    wide = wide || cp > 0xFF;
    i += extra + 1;
  }
  // Bytes C3 A9 are valid UTF-8 for U+00E9, yet the answer is false, and the caller keeps the
  // Latin-1 reading with its two units.
  if (!wide) return false;
  name.swap(units);
  return true;
}

// Produces text that the lookups can read back: one byte per unit when all units fit in a byte,
// UTF-8 otherwise. The choice is made for the whole name, so U+00E9 takes two bytes if a wider
// character stands beside it.
std::string CfbDirectory::NameText(const CfbName& name) {
  std::string text;
  if (std::all_of(name.begin(), name.end(), [](char16_t u) { return u <= 0xFF; })) {
    for (char16_t u : name) text.push_back(static_cast<char>(u));
    return text;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    const uint32_t u = name[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      PutUtf8(text, 0x10000 + ((u - 0xD800) << 10) + (name[i + 1] - 0xDC00));
      ++i;
    } else {
      PutUtf8(text, u);
    }
  }
  return text;
}

// Length decides before content, so "Zoo" sorts before "Abcd", while "abc" and "ABC" are the same
// name. Insertion and search both depend on this order, and changing it would hide existing
// entries from FindSibling.
int CfbDirectory::CompareNames(const CfbName& a, const CfbName& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint16_t x = UpperUnit(a[i]);
    const uint16_t y = UpperUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool CfbDirectory::NameMatches(const CfbName& stored, const CfbName& wanted) {
  if (CompareNames(stored, wanted) == 0) return true;
  // Callers may leave out the control character that begins the names of
  // property sets and OLE streams ("SummaryInformation").
  return StartsWithControl(stored) && !StartsWithControl(wanted) && stored.size() == wanted.size() + 1 &&
         CompareNames(stored.substr(1), wanted) == 0;
}

// Descends by name: `prev` leads to smaller names, `next` to larger ones. `closest` is set only
// when the search runs out of links, to the entry under which the name would be inserted;
// otherwise it keeps the caller's value. The step limit ends the walk when links form a cycle.
uint64_t CfbDirectory::FindSibling(uint64_t start, const CfbName& name, uint64_t& closest) const {
  uint64_t i = start;
  for (uint64_t steps = 0; steps < entries.size(); ++steps) {
    if (i >= entries.size() || !entries[i].valid) return 0;
    const int order = CompareNames(entries[i].name, name);
    if (order == 0) return i;
    const uint64_t link = order < 0 ? entries[i].next : entries[i].prev;
    if (!IsLink(link)) {
      closest = i;
      return 0;
    }
    i = link;
  }
  return 0;
}

// `closest` comes from the ordered descent alone and may be set even when the full search then
// finds a match, so it has meaning only when the result is 0. Each miss costs a walk over the
// whole sibling tree.
uint64_t CfbDirectory::FindChild(uint64_t storage, const CfbName& name, uint64_t& closest) const {
  if (storage >= entries.size() || !entries[storage].valid || entries[storage].child >= entries.size())
    return 0;
  const uint64_t found = FindSibling(entries[storage].child, name, closest);
  if (found != 0) return found;
  // Not on the search path: a name given without its control character, or
  // a tree that its writer did not order as the format says. The whole tree
  // is searched, an exact name before a short one.
  std::vector<uint64_t> siblings;
  CollectSiblings(siblings, entries[storage].child);
  uint64_t short_match = 0;
  for (uint64_t i : siblings) {
    if (CompareNames(entries[i].name, name) == 0) return i;
    if (short_match == 0 && NameMatches(entries[i].name, name)) short_match = i;
  }
  return short_match;
}

uint64_t CfbDirectory::FindChildByText(uint64_t storage, const std::string& text, uint64_t& closest,
                                       CfbName& name) const {
  // The Latin-1 reading first, so a name that a caller could always open
  // keeps opening the same entry; the UTF-8 reading only when that finds
  // nothing. A name to create takes the reading it was looked up by last.
  uint64_t latin_closest = closest;
  CfbName latin = Latin1Name(text);
  uint64_t found = FindChild(storage, latin, latin_closest);
  if (found != 0) return found;
  CfbName wide;
  // This search uses the caller's `closest`, not the one from the Latin-1 miss: the two readings
  // differ in length and so belong at different places in the tree.
  if (Utf8Name(text, wide)) {
    found = FindChild(storage, wide, closest);
    if (found == 0) name.swap(wide);
    return found;
  }
  // Name and place must come from the same reading, or the new entry would be linked where a
  // search cannot find it.
  closest = latin_closest;
  name.swap(latin);
  return 0;
}

// A path that names the root has no components and gives 0, which is why a miss is -1 here and not
// 0.
int64_t CfbDirectory::Lookup(const std::string& path) const {
  std::vector<std::string> parts;
  bool root = false;
  if (!SplitPath(path, parts, root) || entries.empty()) return -1;
  uint64_t current = 0;
  for (const std::string& part : parts) {
    uint64_t closest = kCfbNoStream;
    CfbName name;
    const uint64_t found = FindChildByText(current, part, closest, name);
    if (found == 0) return -1;
    current = found;
  }
  return static_cast<int64_t>(current);
}

// Walks the path as Lookup does, but with `create` set adds each missing component: a stream for
// the last one, storages for those before it. An entry that already exists is returned unchanged
// and `stream_size` is ignored. The pointer refers into `entries`, so it is good only until the
// vector next grows.
CfbDirEntry* CfbDirectory::FindOrCreateEntry(const std::string& path, bool create, uint64_t sector_size,
                                             CfbFile& file, uint64_t stream_size) {
  std::vector<std::string> parts;
  bool root = false;
  if (!SplitPath(path, parts, root) || entries.empty()) return nullptr;
  uint64_t current = 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    const bool last = p + 1 == parts.size();
    uint64_t closest = kCfbNoStream;
    CfbName name;
    const uint64_t found = FindChildByText(current, parts[p], closest, name);
    if (found != 0) {
      current = found;
      continue;
    }
    if (!create || !file.writable) return nullptr;
    // May grow the vector, so references into `entries` are taken only after this call.
    const uint64_t a = TakeUnusedEntry();
    CfbDirEntry& added = entries[a];
    // A reused slot still holds the values of a deleted entry, so every field is set again, the
    // two sibling links in the branches below.
    added.valid = true;
    added.name = std::move(name);
    added.dir = !last;
    added.size = last ? stream_size : 0;
    added.start = kCfbEndOfChain;
    added.child = kCfbNoStream;
    // The search met no entry to hang the name on, as in an empty storage. The new entry becomes
    // the top of the tree, with whatever was there as its `next`.
    if (closest == kCfbNoStream) {
      added.prev = kCfbNoStream;
      added.next = entries[current].child;
      entries[current].child = a;
      MarkDirty(current, sector_size);
    } else {
      CfbDirEntry& c = entries[closest];
      // FindSibling stopped at `closest` because the link on this side led nowhere, so the new
      // entry becomes a leaf there. The tree is not rebalanced.
      if (CompareNames(c.name, added.name) < 0) {
        added.prev = c.next;
        added.next = kCfbNoStream;
        c.next = a;
      } else {
        added.next = c.prev;
        added.prev = kCfbNoStream;
        c.prev = a;
      }
      MarkDirty(closest, sector_size);
    }
    MarkDirty(a, sector_size);
    // The directory chain must reach the sector that holds the new entry.
    const uint64_t k = a / (sector_size / kCfbDirEntryBytes);
    // With 512-byte sectors, entry 4 is the first one in the second sector: k is 1 and the chain
    // needs two sectors. The loop relies on NewSector to lengthen `chain`.
    std::vector<uint64_t> chain = file.fat->FollowChain(file.header->dirent_start);
    while (chain.size() <= k) file.NewSector(chain);
    current = a;
  }
  return &entries[current];
}

// Returns the lowest unused slot or appends one. The slot is not reserved: until the caller sets
// `valid`, another call returns the same index.
uint64_t CfbDirectory::TakeUnusedEntry() {
  for (uint64_t i = 0; i < entries.size(); ++i)
    if (!entries[i].valid) return i;
  entries.emplace_back();
  return entries.size() - 1;
}

void CfbDirectory::CollectSiblings(std::vector<uint64_t>& list, uint64_t index) const {
  // In-order walk with an explicit stack: damaged trees may be deep or cyclic.
  std::vector<bool> seen(entries.size(), false);
  std::vector<uint64_t> stack;
  uint64_t node = index;
  // The range test must come first, as it protects the two accesses after it. It also ends a
  // branch at kCfbNoStream, and `seen` keeps an entry from being listed twice.
  auto usable = [&](uint64_t i) { return i < entries.size() && !seen[i] && entries[i].valid; };
  for (;;) {
    while (usable(node)) {
      seen[node] = true;
      stack.push_back(node);
      node = entries[node].prev;
    }
    if (stack.empty()) break;
    node = stack.back();
    stack.pop_back();
    // An entry is listed after its `prev` subtree and before its `next` subtree, so a well-ordered
    // tree comes out in name order.
    list.push_back(node);
    node = entries[node].next;
  }
}

std::vector<uint64_t> CfbDirectory::Children(uint64_t index) const {
  std::vector<uint64_t> list;
  if (index >= entries.size() || !entries[index].valid || entries[index].child >= entries.size())
    return list;
  CollectSiblings(list, entries[index].child);
  return list;
}

// Finds the entry whose `prev` or `next` points at `entry`, or 0 if there is none. The top of a
// tree has no such entry, so FindParentAndSibling checks for that case before calling.
uint64_t CfbDirectory::FindSiblingOf(uint64_t entry, uint64_t tree_start) const {
  if (entry >= entries.size()) return 0;
  uint64_t i = tree_start;
  for (uint64_t steps = 0; steps < entries.size() && i < entries.size() && entries[i].valid; ++steps) {
    if (entries[i].next == entry || entries[i].prev == entry) return i;
    i = CompareNames(entries[i].name, entries[entry].name) <= 0 ? entries[i].next : entries[i].prev;
  }
  // A tree out of order (the lookup found the entry off the search path).
  std::vector<uint64_t> siblings;
  CollectSiblings(siblings, tree_start);
  for (uint64_t s : siblings)
    if (entries[s].next == entry || entries[s].prev == entry) return s;
  return 0;
}

// On success, a `sibling` of 0 means that the parent's `child` link points straight at the entry.
// The last path component is not compared with the entry's name; the links decide.
bool CfbDirectory::FindParentAndSibling(uint64_t entry, const std::string& path, uint64_t& parent,
                                        uint64_t& sibling) {
  parent = sibling = 0;
  if (entry == 0 || entry >= entries.size() || path.empty() || path == "/") return false;
  // "A/B/" becomes "/A/B", whose last slash is at 2, so the parent path is "/A".
  std::string full = path[0] == '/' ? path : "/" + path;
  if (full.size() > 1 && full.back() == '/') full.pop_back();
  const size_t slash = full.rfind('/');
  const std::string parent_path = slash == 0 ? std::string("/") : full.substr(0, slash);
  const int64_t found = Lookup(parent_path);
  if (found < 0) return false;
  parent = static_cast<uint64_t>(found);
  if (entries[parent].child != entry) {
    sibling = FindSiblingOf(entry, entries[parent].child);
    if (sibling == 0) return false;  // not in this storage's tree: unlinking would corrupt it
  }
  return true;
}

// Removes the entry from its sibling tree and frees its slot, but not the sectors of its data. The
// root is refused. All the checks that can fail run before the first link is changed, so a false
// result leaves the directory as it was.
bool CfbDirectory::DeleteEntry(CfbDirEntry* entry, const std::string& path, uint64_t sector_size) {
  const int64_t index = IndexOf(entry);
  if (index <= 0) return false;
  const uint64_t e = static_cast<uint64_t>(index);
  uint64_t parent = 0, sibling = 0;
  if (!FindParentAndSibling(e, path, parent, sibling)) return false;

  uint64_t replacement;
  // The smallest entry of the right subtree takes the place of the removed one, which keeps the
  // name order. If M has D on the left and T on the right, and T has P on its left, P moves up
  // with D and T as its links, and T takes over what was to the right of P.
  if (IsLink(entries[e].next)) {
    const uint64_t r = entries[e].next;
    if (IsLink(entries[r].prev)) {
      uint64_t before = r, leftmost = entries[r].prev;
      uint64_t steps = 0;
      while (IsLink(entries[leftmost].prev)) {
        if (++steps > entries.size()) return false;  // cyclic left links
        before = leftmost;
        leftmost = entries[leftmost].prev;
      }
      // Must come before the next line, which overwrites the `next` link being read here.
      entries[before].prev = entries[leftmost].next;
      entries[leftmost].next = r;
      entries[leftmost].prev = entries[e].prev;
      MarkDirty(before, sector_size);
      MarkDirty(leftmost, sector_size);
      replacement = leftmost;
    } else {
      entries[r].prev = entries[e].prev;
      MarkDirty(r, sector_size);
      replacement = r;
    }
  } else {
    // Without a right subtree the left one moves up whole; if that is missing too, the link to the
    // entry simply becomes empty.
    replacement = entries[e].prev;
  }

  if (sibling != 0) {
    if (entries[sibling].next == e)
      entries[sibling].next = replacement;
    else
      entries[sibling].prev = replacement;
    MarkDirty(sibling, sector_size);
  } else {
    entries[parent].child = replacement;
    MarkDirty(parent, sector_size);
  }
  // The slot stays in the vector, since erasing it would shift the indexes that all other links
  // use.
  entries[e].valid = false;
  MarkDirty(e, sector_size);
  return true;
}

// Appends to `list` without clearing it. Storages show up only as part of a path: with prefix "/",
// stream "x" in storage "A" is listed as "/A/x". Siblings are visited breadth first from the top
// of their tree, so the order is not by name.
void CfbDirectory::ListAllStreams(std::vector<std::string>& list, uint64_t storage,
                                  const std::string& prefix) const {
  if (storage >= entries.size()) return;
  struct Level {
    std::vector<uint64_t> queue;
    size_t head;
    std::string prefix;
  };
  // Shared by all levels, so a `child` link that leads back to an outer storage ends there and
  // cannot loop.
  std::vector<bool> seen(entries.size(), false);
  seen[storage] = true;
  std::vector<Level> levels;
  auto open_level = [&](uint64_t child, std::string level_prefix) {
    Level level{{}, 0, std::move(level_prefix)};
    if (IsLink(child)) level.queue.push_back(child);
    levels.push_back(std::move(level));
  };
  open_level(entries[storage].child, prefix);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.head == level.queue.size()) {
      levels.pop_back();
      continue;
    }
    const uint64_t i = level.queue[level.head++];
    if (seen[i] || !entries[i].valid) continue;
    seen[i] = true;
    if (IsLink(entries[i].prev)) level.queue.push_back(entries[i].prev);
    if (IsLink(entries[i].next)) level.queue.push_back(entries[i].next);
    if (entries[i].dir) {
      std::string inner = level.prefix + NameText(entries[i].name) + "/";
      open_level(entries[i].child, std::move(inner));  // invalidates `level`
    } else {
      list.push_back(level.prefix + NameText(entries[i].name));
    }
  }
}

// Gives -1 for null and for a pointer outside the current vector, which DeleteEntry treats as a
// refusal.
int64_t CfbDirectory::IndexOf(const CfbDirEntry* entry) const {
  if (!entry || entries.empty() || entry < entries.data() || entry >= entries.data() + entries.size()) return -1;
  return entry - entries.data();
}

uint64_t CfbDirectory::CountUnused() const {
  return static_cast<uint64_t>(std::count_if(entries.begin(), entries.end(), [](const CfbDirEntry& e) { return !e.valid; }));
}
