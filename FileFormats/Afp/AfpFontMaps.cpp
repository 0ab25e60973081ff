// The coded-font and data-resource maps of a page and the code-page names
// that make a code page current. Readers walk repeating groups and their
// triplets inside the field's data only: a group or triplet too short for
// its own length byte ends the field.
#include <cstring>

#include "AfpDocument.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Turns the font and resource map fields of a page into linked lists on the document, and
// code-page names into its current code page. A map field is read whole into a temporary buffer, a
// group reader appends entries and fills them from the bytes, and the buffer is freed.
// fontMapEntries counts the entries of all three lists together and limits their growth. Around an
// included resource, AfpSaveFontLists gives the document copies of the two font lists and
// AfpRestoreFontLists puts the originals back. Meanwhile inheritedFontNames tells how many copied
// names stand at the front of fontNames.
struct AfpCodePageRow {
  const char* name;
  int32_t number;
  char kind;
};

// A row with a null tail has its codePage ignored as well, so both defaults apply.
struct AfpCodedFontRow {
  const char* key;
  const char* tail;  // null: the lookup's default
  const char* codePage;
};

#include "AfpFontTables.inc"

constexpr char kDefaultCodePageName[] = "T1V10500";
constexpr char kDefaultTail[] = "N200A0";

int32_t FontMapsBe16(const uint8_t* p) { return p[0] << 8 | p[1]; }

template <typename Entry>
void FreeList(Entry* head) {
  while (head) {
    // The link has to be taken first, because the entry is wiped before it is freed.
    Entry* next = head->next;
    std::memset(head, 0, sizeof *head);
    V_LocalFree(head, VK_SRC);
    head = next;
  }
}

template <typename Entry>
int32_t CountList(const Entry* head) {
  int32_t n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

template <typename Entry>
Entry* AppendEntry(AfpDocument* d, Entry*& head, Entry*& tail) {
  // Null has two causes, the shared limit or a failed allocation. The count rises only after a
  // successful allocation, so EntryFailure can tell them apart if it is called before the count
  // changes.
  if (d->fontMapEntries >= kAfpMaxFontMapEntries) return nullptr;
  auto* e = static_cast<Entry*>(V_LocalAllocInit(1, sizeof(Entry), VK_SRC));
  if (!e) return nullptr;
  ++d->fontMapEntries;
  if (tail) tail->next = e;
  else head = e;
  tail = e;
  return e;
}

int EntryFailure(const AfpDocument* d) {
  return d->fontMapEntries >= kAfpMaxFontMapEntries ? kAfpMalformed : VK_ERR_NO_MEMORY;
}

// Copies up to count name bytes into an 8-byte field, zero-filling, and
// converts them to ASCII.
void TakeName(char field[8], const uint8_t* bytes, int32_t count) {
  std::memset(field, 0, 8);
  if (count > 8) count = 8;
  if (count > 0) std::memcpy(field, bytes, count);
  EbcdicToAscii(reinterpret_cast<uint8_t*>(field), count > 0 ? count : 0);
}

// Reads the data of the current field whole, for the group readers.
int ReadWholeData(AfpDocument* d, uint8_t** out, int32_t* length) {
  const int32_t n = d->header.DataLength();
  if (n > 65535) return kAfpMalformed;
  if (n <= 0) return VK_ERR_NO_MEMORY;
  auto* data = static_cast<uint8_t*>(V_LocalAlloc(n, 1, VK_SRC));
  if (!data) return VK_ERR_NO_MEMORY;
  if (AfpReadExact(d, data, n) != 1) {
    V_LocalFree(data, VK_SRC);
    return kAfpShortRead;
  }
  *out = data;
  *length = n;
  return 1;
}

// The seventh character carries the size: '6' to '9' stand for themselves, '0' for 10, and letters
// go on from 'A' = 11, so 'C' is 13 and 'Z' is 36. Any other character leaves verticalSize as it
// was.
void SizeFromName(CodedFontEntry* e) {
  if (e->codedFontName[0] != 'X' || e->codedFontName[1] == 'Z') return;
  const char c = e->codedFontName[6];
  if (c >= '6' && c <= '9') e->verticalSize = c - '0';
  else if (c == '0') e->verticalSize = 10;
  else if (c >= 'A' && c <= 'Z') e->verticalSize = c - 54;
}

// Walks the repeating groups of a map field: each group makes one entry
// through make, and visit reads one triplet; visit returns 0 to end the
// whole field.
template <typename Make, typename Visit>
int WalkGroups(const uint8_t* data, int32_t remaining, Make make, Visit visit) {
  // The first entry exists before any group is checked, so even a field too short for a group
  // leaves one entry.
  int status = make();
  if (status != 1) return status;
  int32_t at = 0;
  for (;;) {
    if (remaining < 2) return 1;
    const int32_t group = FontMapsBe16(data + at);
    // The group length includes its own two bytes. A length that does not fit ends the walk with
    // success, and the entries made so far stay.
    if (group > remaining || group < 2) return 1;
    remaining -= group;
    const uint8_t* g = data + at;
    for (int32_t t = 2; group - t > 2;) {
      const int32_t length = g[t];
      // A bad triplet length ends this group only; the walk continues with the next group, whose
      // place depends on the group length alone. A length under 2 could not cover the triplet's
      // own length and id bytes.
      if (length < 2 || length > group - t) break;
      if (!visit(g + t, length)) return 1;
      t += length;
    }
    at += group;
    // Tested before the next make, so a field filled exactly by groups of 10 and 14 bytes gives
    // two entries, not three.
    if (remaining == 0) return 1;
    status = make();
    if (status != 1) return status;
  }
}

}  // namespace

int32_t AfpCodePageCount() { return static_cast<int32_t>(sizeof kCodePageRows / sizeof kCodePageRows[0]); }

// An unknown name also returns 1 and leaves the current code page as it was. The number is stored
// high byte first.
int SelectCodePageByName(AfpDocument* d, const char name[8]) {
  for (const AfpCodePageRow& row : kCodePageRows) {
    if (std::memcmp(row.name, name, 8) != 0) continue;
    d->codePage[0] = static_cast<uint8_t>(row.kind);
    d->codePage[1] = static_cast<uint8_t>(row.number >> 8);
    d->codePage[2] = static_cast<uint8_t>(row.number & 0xFF);
    d->codePage[3] = 0;
    return 1;
  }
  return 1;
}

void ConvertMcf1Names(Mcf1Entry* e) {
  static const uint8_t kNone[8] = {0x46, 0x46, 0x46, 0x46, 0x46, 0x46, 0x46, 0x46};
  char* names[3] = {e->codedFontName, e->codePageName, e->characterSetName};
  for (char* name : names) {
    // Eight 0x46 bytes mean "no name". They have to be recognized before conversion, which would
    // turn them into eight spaces instead of zeros.
    if (std::memcmp(name, kNone, 8) == 0) std::memset(name, 0, 8);
    else EbcdicToAscii(reinterpret_cast<uint8_t*>(name), 8);
  }
}

void FreeMcf1List(Mcf1Entry* head) { FreeList(head); }
void FreeCodedFontList(CodedFontEntry* head) { FreeList(head); }
void FreeDataResourceList(DataResourceEntry* head) { FreeList(head); }

void AfpFreeFontLists(AfpDocument* d) {
  FreeMcf1List(d->codedFonts);
  FreeCodedFontList(d->fontNames);
  FreeDataResourceList(d->dataResources);
  // The tails are cleared together with the heads; otherwise AppendEntry would link a new entry to
  // freed memory.
  d->codedFonts = d->codedFontsTail = nullptr;
  d->fontNames = d->fontNamesTail = nullptr;
  d->dataResources = d->dataResourcesTail = nullptr;
  d->fontMapEntries = 0;
  d->inheritedFontNames = 0;
}

namespace {

// Builds an independent list in the same order. On failure the partial copy is freed and both ends
// are null.
template <typename Entry>
int CopyList(const Entry* from, Entry** head, Entry** tail) {
  *head = *tail = nullptr;
  for (; from; from = from->next) {
    auto* e = static_cast<Entry*>(V_LocalAlloc(1, sizeof(Entry), VK_SRC));
    if (!e) {
      FreeList(*head);
      *head = *tail = nullptr;
      return VK_ERR_NO_MEMORY;
    }
    std::memcpy(e, from, sizeof *e);
    // The copied bytes include the source's link. Without this reset, freeing the copy could run
    // on into the original list.
    e->next = nullptr;
    if (*tail) (*tail)->next = e;
    else *head = e;
    *tail = e;
  }
  return 1;
}

}  // namespace

// The originals move to saved, and the document works on copies that an included resource may
// change or free. The document's lists are replaced only after both copies succeed, so a failure
// leaves them as they were. Each successful save needs a restore, since saved then holds the only
// pointers to the originals.
int AfpSaveFontLists(AfpDocument* d, AfpSavedFontLists* saved) {
  saved->codedFonts = d->codedFonts;
  saved->codedFontsTail = d->codedFontsTail;
  saved->fontNames = d->fontNames;
  saved->fontNamesTail = d->fontNamesTail;
  saved->entries = d->fontMapEntries;
  saved->inherited = d->inheritedFontNames;
  Mcf1Entry *mcf1 = nullptr, *mcf1Tail = nullptr;
  CodedFontEntry *names = nullptr, *namesTail = nullptr;
  if (CopyList(saved->codedFonts, &mcf1, &mcf1Tail) != 1) return VK_ERR_NO_MEMORY;
  if (CopyList(saved->fontNames, &names, &namesTail) != 1) {
    FreeList(mcf1);
    return VK_ERR_NO_MEMORY;
  }
  // The copies are counted but not refused here; the next AppendEntry fails if the total has
  // reached the limit.
  d->fontMapEntries += CountList(mcf1) + CountList(names);
  d->codedFonts = mcf1;
  d->codedFontsTail = mcf1Tail;
  d->fontNames = names;
  d->fontNamesTail = namesTail;
  d->inheritedFontNames = CountList(names);
  return 1;
}

void AfpRestoreFontLists(AfpDocument* d, const AfpSavedFontLists* saved) {
  // Counted before the lists are freed. With 5 original entries and 5 copies, a resource that adds
  // one name and one data resource brings the total to 12; the 6 entries freed here leave 6, the
  // originals and the data resource.
  const int32_t copies = CountList(d->codedFonts) + CountList(d->fontNames);
  FreeMcf1List(d->codedFonts);
  FreeCodedFontList(d->fontNames);
  d->codedFonts = saved->codedFonts;
  d->codedFontsTail = saved->codedFontsTail;
  d->fontNames = saved->fontNames;
  d->fontNamesTail = saved->fontNamesTail;
  d->inheritedFontNames = saved->inherited;
  // The data-resource list is kept; the copies and what the resource added
  // to them leave the count.
  d->fontMapEntries -= copies;
  if (d->fontMapEntries < 0) d->fontMapEntries = 0;
}

// Replaces both font lists, and does so before the field is checked, so a rejected field still
// leaves the old maps gone. Data resources stay.
int ReadMcf1Groups(AfpDocument* d, const uint8_t* data, int32_t n) {
  // The count must drop while the lists can still be walked.
  d->fontMapEntries -= CountList(d->codedFonts) + CountList(d->fontNames);
  FreeMcf1List(d->codedFonts);
  FreeCodedFontList(d->fontNames);
  d->codedFonts = d->codedFontsTail = nullptr;
  d->fontNames = d->fontNamesTail = nullptr;
  d->inheritedFontNames = 0;
  if (n > 65535) return kAfpMalformed;
  if (n < 4) return kAfpShortRead;
  const int32_t group = data[0];
  if (data[1] || data[2] || data[3]) return kAfpMalformed;
  if (group != 28 && group != 30) return kAfpMalformed;
  Mcf1Entry* e = AppendEntry(d, d->codedFonts, d->codedFontsTail);
  if (!e) return EntryFailure(d);
  // Bytes after the last whole group are ignored: 65 bytes with groups of 28 give (65 - 4) / 28 =
  // 2 groups.
  const int32_t count = (n - 4) / group;
  for (int32_t k = 0; k < count; ++k) {
    // The group is copied raw over the entry, so the start of Mcf1Entry must keep the field's byte
    // layout.
    std::memcpy(e, data + 4 + k * group, group);
    e->next = nullptr;
    ConvertMcf1Names(e);
    // Stops before an entry is appended that no group would fill.
    if (k == count - 1) break;
    e = AppendEntry(d, d->codedFonts, d->codedFontsTail);
    if (!e) return EntryFailure(d);
  }
  return 1;
}

int ReadMapCodedFont1(AfpDocument* d) {
  const int32_t n = d->header.DataLength();
  if (n > 65535) return kAfpMalformed;
  uint8_t* data = nullptr;
  int32_t length = 0;
  // An empty field skips the read but still reaches ReadMcf1Groups, which clears the old lists
  // before it returns kAfpShortRead.
  if (n > 0) {
    const int status = ReadWholeData(d, &data, &length);
    if (status != 1) return status;
  }
  const int status = ReadMcf1Groups(d, data ? data : reinterpret_cast<const uint8_t*>(""), length);
  if (data) V_LocalFree(data, VK_SRC);
  return status;
}

// Returns 1 when up to eight characters are kept and 0 when the name is cut to four;
// LookupCodedFontNames takes its table and key length from this. The first byte is tested as raw
// EBCDIC, before TakeName converts it: 0xE7 is the 'X' that SizeFromName looks for.
int PrepareCodedFontName(CodedFontEntry* e, const uint8_t* name, int32_t count) {
  if (count <= 0) {
    std::memset(e->codedFontName, 0, 8);
    return 0;
  }
  switch (name[0]) {
    case 0xE7: case 0x32: case 0x34: case 0x41: case 0x48: case 0x4E: case 0x54:
      TakeName(e->codedFontName, name, count);
      return 1;
    default:
      TakeName(e->codedFontName, name, count < 4 ? count : 4);
      return 0;
  }
}

int LookupCodedFontNames(CodedFontEntry* e, int32_t longName) {
  const AfpCodedFontRow* rows = longName ? kCodedFontTableA : kCodedFontTableB;
  const size_t count = longName ? sizeof kCodedFontTableA / sizeof kCodedFontTableA[0]
                                : sizeof kCodedFontTableB / sizeof kCodedFontTableB[0];
  const size_t keyLength = longName ? 6 : 4;
  // These defaults stand when no key matches or the matching row has no tail. The first matching
  // row wins.
  const char* tail = kDefaultTail;
  const char* codePage = kDefaultCodePageName;
  for (size_t i = 0; i < count; ++i) {
    if (std::memcmp(rows[i].key, e->codedFontName, keyLength) != 0) continue;
    if (rows[i].tail) {
      tail = rows[i].tail;
      codePage = rows[i].codePage;
    }
    break;
  }
  std::memcpy(e->codePageName, codePage, 8);
  // Only characters 2 to 7 of the character set name are set here; the first two keep their value.
  std::memcpy(e->characterSetName + 2, tail, 6);
  return 1;
}

const char* AfpFontFaceName(int32_t fgid) {
  switch (fgid) {
    case 416: return "Courier New";
    case 420: return "Courier New Bold";
    case 424: return "Courier New Italic";
    case 428: return "Courier New Bold Italic";
    case 2304: return "Arial";
    case 2305: return "Arial Bold";
    case 2306: return "Arial Italic";
    case 2307: return "Arial Bold Italic";
    case 2308: return "Times New Roman";
    case 2309: return "Times New Roman Bold";
    case 2310: return "Times New Roman Italic";
    case 2311: return "Times New Roman Bold Italic";
    default: return nullptr;
  }
}

int AfpFontFaceFromFgid(AfpDocument* d, int32_t fgid) {
  const char* face = AfpFontFaceName(fgid);
  // 2 means that the id has no face here, and faceName is left unchanged.
  if (!face) return 2;
  d->faceName = face;
  return 1;
}

// Works on the newest coded-font entry, so one must have been appended. The width has to match a
// row exactly; otherwise the size becomes 8 and the width 0.
void AfpFontSizeFromWidth(AfpDocument* d, int32_t width, int32_t fgid) {
  static const int16_t kFixed[][2] = {{84, 7}, {96, 8}, {120, 10}, {144, 12}, {168, 14}, {240, 20}};
  static const int16_t kProportional[][2] = {{40, 6},  {47, 7},  {53, 8},   {60, 9},   {67, 10},
                                             {73, 11}, {80, 12}, {93, 14},  {107, 16}, {120, 18},
                                             {133, 20}, {160, 24}, {200, 30}, {240, 36}};
  CodedFontEntry* e = d->fontNamesTail;
  if (!e) return;
  // The mask drops two bits, so exactly 416, 420, 424 and 428, the Courier New ids, count as
  // fixed. Width 120 then gives size 10, while for other ids it gives 18.
  const bool fixed = (fgid & 0xFFF3) == 0x01A0;
  const int16_t(*table)[2] = fixed ? kFixed : kProportional;
  const size_t rows = fixed ? sizeof kFixed / sizeof kFixed[0] : sizeof kProportional / sizeof kProportional[0];
  for (size_t i = 0; i < rows; ++i) {
    if (table[i][0] != width) continue;
    e->pointSize = static_cast<uint16_t>(table[i][1]);
    e->fontWidth = static_cast<uint16_t>(width);
    return;
  }
  e->pointSize = 8;
  e->fontWidth = 0;
}

int ReadCodedFontGroups(AfpDocument* d, const uint8_t* data, int32_t remaining) {
  auto make = [d]() { return AppendEntry(d, d->fontNames, d->fontNamesTail) ? 1 : EntryFailure(d); };
  auto visit = [d](const uint8_t* t, int32_t length) {
    // make has just appended this group's entry, so the tail is the one that the triplet
    // describes.
    CodedFontEntry* e = d->fontNamesTail;
    switch (t[1]) {
      case 0x24:
        if (length >= 4) e->localId = t[3];
        break;
      case 0x02:
        if (length < 4) break;
        if (t[2] == 0x85) {
          e->kind = kAfpFontByNames;
          TakeName(e->codePageName, t + 4, length - 4);
        } else if (t[2] == 0x86) {
          e->kind = kAfpFontByNames;
          TakeName(e->characterSetName, t + 4, length - 4);
        } else if (t[2] == 0x8E) {
          e->kind = kAfpFontByCodedFontName;
          const int longName = PrepareCodedFontName(e, t + 4, length - 4);
          LookupCodedFontNames(e, longName);
          // A length of 12 or more means at least eight name bytes, so the size character really
          // comes from the field.
          if (length > 11) SizeFromName(e);
        } else if (t[2] == 0x84 && length >= 12) {
          e->kind = kAfpFontByGrid;
          e->fgid = e->fgidCopy = static_cast<uint16_t>(FontMapsBe16(t + 8));
          AfpFontSizeFromWidth(d, FontMapsBe16(t + 10), e->fgid);
        }
        break;
      case 0x1F:
        if (length >= 9) {
          // The value is in twentieths: 240 gives 12.0. It replaces a size that an earlier triplet
          // of the group set from the name.
          e->verticalSize = FontMapsBe16(t + 4) / 20.0;
          e->designFlags = t[8];
        }
        break;
      case 0x5D:
        if (length >= 4) e->horizontalScale = FontMapsBe16(t + 2) / 20.0;
        break;
      default: break;
    }
    return true;
  };
  return WalkGroups(data, remaining, make, visit);
}

int ReadDataResourceGroups(AfpDocument* d, const uint8_t* data, int32_t remaining) {
  auto make = [d]() { return AppendEntry(d, d->dataResources, d->dataResourcesTail) ? 1 : EntryFailure(d); };
  auto visit = [d](const uint8_t* t, int32_t length) {
    DataResourceEntry* e = d->dataResourcesTail;
    switch (t[1]) {
      case 0x01:
        if (length >= 6) e->cpgid = static_cast<uint16_t>(FontMapsBe16(t + 4));
        break;
      case 0x02:
        if (length >= 5 && t[2] == 0xBE) {
          e->localId = t[4];
        } else if (length >= 4 && t[2] == 0xDE && t[3] == 0x00 && length != 5) {
          // Characters are two bytes wide and only the low byte is kept, so a triplet of length 12
          // gives (12 - 4) / 2 = 4 characters. The copy stops one short of the end of
          // resourceName.
          const int32_t chars = (length - 4) / 2;
          for (int32_t k = 0; k < chars && k < static_cast<int32_t>(sizeof e->resourceName) - 1; ++k)
            e->resourceName[k] = static_cast<char>(t[4 + 2 * k + 1]);
        }
        break;
      case 0x10:
        // Ends the whole field, not just this group, though the entries made so far remain and the
        // walk still reports success.
        if (length < 4 || t[3] != 0x41) return false;
        e->dataObjectFont = 1;
        break;
      case 0x8B:
        if (length >= 8 && t[3] == 0x20) {
          // Converts 1440ths to 72nds and drops the fraction: 250 gives 12.5, stored as 12.
          e->verticalSize = static_cast<uint16_t>(static_cast<int32_t>(FontMapsBe16(t + 4) / 1440.0 * 72));
          e->horizontalScale = static_cast<uint16_t>(static_cast<int32_t>(FontMapsBe16(t + 6) / 1440.0 * 72));
        }
        break;
      default: break;
    }
    return true;
  };
  return WalkGroups(data, remaining, make, visit);
}

namespace {

int ReadMapGroups(AfpDocument* d, int (*groups)(AfpDocument*, const uint8_t*, int32_t)) {
  uint8_t* data = nullptr;
  int32_t n = 0;
  int status = ReadWholeData(d, &data, &n);
  if (status != 1) return status;
  status = groups(d, data, n);
  V_LocalFree(data, VK_SRC);
  // The buffer is freed on either outcome, and only negative codes are passed on as failures.
  return status < 0 ? status : 1;
}

}  // namespace

namespace {

// SCFL takes the first entry of an id: an id that an included resource
// maps itself drops the includer's copy of it, so the resource's wins.
void DropShadowedInheritedFonts(AfpDocument* d) {
  if (d->inheritedFontNames <= 0) return;
  bool mapped[256] = {};
  CodedFontEntry* last = d->fontNames;
  // Stops at the last inherited entry, two steps from the head when three are inherited. What
  // follows it was mapped by the resource itself.
  for (int32_t k = 1; last && k < d->inheritedFontNames; ++k) last = last->next;
  if (!last) return;
  for (const CodedFontEntry* e = last->next; e; e = e->next) mapped[e->localId] = true;
  CodedFontEntry** link = &d->fontNames;
  // k keeps the starting count, because inheritedFontNames shrinks in the loop. The walk therefore
  // covers the inherited entries only, and link lets the head be removed like any other entry.
  for (int32_t k = d->inheritedFontNames; k > 0 && *link; --k) {
    CodedFontEntry* e = *link;
    if (!mapped[e->localId]) {
      link = &e->next;
      continue;
    }
    *link = e->next;  // never the tail: the resource's entries follow
    V_LocalFree(e, VK_SRC);
    --d->inheritedFontNames;
    --d->fontMapEntries;
  }
}

}  // namespace

int ReadMapCodedFont2(AfpDocument* d) {
  const int status = ReadMapGroups(d, ReadCodedFontGroups);
  // Runs even after a failed read, since entries appended before the failure stay in the list.
  DropShadowedInheritedFonts(d);
  return status;
}
// Data resources are not copied for an included resource, so there are no inherited entries to
// drop.
int ReadMapDataResource(AfpDocument* d) { return ReadMapGroups(d, ReadDataResourceGroups); }
