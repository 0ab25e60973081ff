// PTK records: the introducer, the document check on the BDT, page count and
// location, and the set-up records of a page (PGD, PTD, MCF, IPO).
#include <cstring>

#include "PtkDocument.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

constexpr uint16_t kBdt = 0xA8A8;
constexpr uint16_t kEdt = 0xA9A8;
constexpr uint16_t kBpg = 0xA8AF;
constexpr uint16_t kBim = 0xA8FB;
constexpr uint16_t kPgd = 0xA6AF;
constexpr uint16_t kPtd2 = 0xB19B;
constexpr uint16_t kMcf = 0xAB8A;
constexpr uint16_t kIpo = 0xAFD8;
constexpr uint16_t kPtx = 0xEE9B;

const uint8_t kEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0xEC, 0x09, 0xCA, 0x7F, 0xE2, 0xD2, 0xD3, 0x0B, 0x0C, 0x0D, 0x0E, 0xA9,
    0x10, 0x11, 0x12, 0x13, 0xEF, 0xC5, 0x08, 0xCB, 0x18, 0x19, 0xDC, 0xD8, 0x1C, 0x1D, 0x1E, 0x1F,
    0xB7, 0xB8, 0xB9, 0xBB, 0xC4, 0x0A, 0x17, 0x1B, 0xCC, 0xCD, 0xCF, 0xD0, 0xD1, 0x05, 0x06, 0x07,
    0xD9, 0xDA, 0x16, 0xDD, 0xDE, 0xDF, 0xE0, 0x04, 0xE3, 0xE5, 0xE9, 0xEB, 0xB0, 0xB1, 0x9E, 0x1A,
    0x20, 0x20, 0x03, 0x84, 0x85, 0xA0, 0xF2, 0x86, 0x87, 0xA4, 0x9B, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0x82, 0x88, 0x89, 0x8A, 0xA1, 0x0C, 0x0B, 0x8D, 0xE1, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0x5E,
    0x2D, 0x2F, 0xB2, 0x8E, 0xB4, 0xB5, 0xB6, 0x8F, 0x80, 0xA5, 0xB3, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xBA, 0x90, 0xBC, 0xBD, 0xBE, 0xF3, 0xC0, 0xC1, 0xC2, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xC3, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xAE, 0xAF, 0xC6, 0xC7, 0xC8, 0xF1,
    0xF8, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xA6, 0xA7, 0x91, 0xCE, 0x92, 0x0F,
    0xE6, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xAD, 0xA8, 0xD4, 0x5B, 0xD6, 0xD7,
    0xAA, 0x9C, 0x9D, 0xFA, 0x9F, 0x15, 0x14, 0xAC, 0xAB, 0xFC, 0xD5, 0xFE, 0xE4, 0x5D, 0xBF, 0xE7,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xE8, 0x93, 0x94, 0x95, 0xA2, 0xED,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xEE, 0x96, 0x81, 0x97, 0xA3, 0x98,
    0x5C, 0xF0, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xFD, 0xF5, 0x99, 0xF7, 0xF6, 0xF9,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xDB, 0xFB, 0x9A, 0xF4, 0xEA, 0xFF,
};

int ReadExact(PtkDocument* d, void* buffer, int32_t count) {
  if (count <= 0) return 1;
  return V_RedirectedRead(d->file, buffer, count) == count ? 1 : kPtkShortRead;
}

int64_t Tell(PtkDocument* d) { return V_RedirectedSeek(d->file, 0, VK_SEEK_CUR); }

int ReadIntroducer(PtkDocument* d, PtkFieldHeader* h) {
  std::memset(h, 0, sizeof *h);
  uint8_t intro[8];
  int status = ReadExact(d, intro, 8);
  if (status != 1) return status;
  if (intro[2] != 0xD3) return kPtkMalformed;
  h->length = static_cast<uint16_t>(intro[0] << 8 | intro[1]);
  h->classCode = intro[2];
  h->type = static_cast<uint16_t>(intro[3] << 8 | intro[4]);
  h->flags = intro[5];
  h->reserved[0] = intro[6];
  h->reserved[1] = intro[7];
  if (static_cast<uint16_t>(h->length - 8) > 32759) return kPtkMalformed;
  if (h->flags & 0x01) {
    uint8_t ext = 0;
    status = ReadExact(d, &ext, 1);
    if (status != 1) return status;
    if (ext == 0 || h->length < ext + 8) return kPtkMalformed;
    h->extensionLength = ext;
    if (ext > 1 && PtkSeek(d, Tell(d) + ext - 1) != 1) return kPtkShortRead;
  }
  return 1;
}

// 1 when a BIM follows before the EDT.
int ScanForImageObject(PtkDocument* d) {
  PtkFieldHeader h;
  for (;;) {
    if (ReadIntroducer(d, &h) != 1) return 0;
    if (h.type == kBim) return 1;
    if (PtkSkipData(d) != 1) return 0;
    d->header = PtkFieldHeader{};
    if (h.type == kEdt) return 0;
  }
}

int CheckDocument(PtkDocument* d, const PtkFieldHeader& h) {
  const int32_t length = h.DataLength();
  if (length > 65535) return kPtkMalformed;
  if (length <= 0) return 1;
  const int64_t dataStart = Tell(d);
  auto* data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(length), 1, VK_SRC));
  if (!data) return VK_ERR_NO_MEMORY;
  int result = ReadExact(d, data, length);
  if (result == 1 && length > 10) {
    for (int32_t i = 10; i < length;) {
      const int32_t tripletLength = data[i];
      if (tripletLength == 0) break;
      if (i + 4 < length && data[i + 1] == 0x18 && data[i + 3] == 0x0C && data[i + 4] == 0x00) {
        const PtkFieldHeader saved = d->header;
        if (PtkSeek(d, dataStart + length) == 1 && ScanForImageObject(d)) result = kPtkMalformed;
        d->header = saved;
        break;
      }
      i += tripletLength;
    }
  }
  V_LocalFree(data, VK_SRC);
  PtkSeek(d, dataStart);
  return result;
}

// Reads the whole data of the current record into a kernel block.
int ReadData(PtkDocument* d, uint8_t** data, int32_t* length) {
  *data = nullptr;
  *length = d->header.DataLength();
  if (*length > 65535) return kPtkMalformed;
  if (*length <= 0) {
    *length = 0;
    return 1;
  }
  *data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(*length), 1, VK_SRC));
  if (!*data) return VK_ERR_NO_MEMORY;
  const int status = ReadExact(d, *data, *length);
  if (status != 1) {
    V_LocalFree(*data, VK_SRC);
    *data = nullptr;
  }
  return status;
}

int32_t Be16(const uint8_t* p) { return p[0] << 8 | p[1]; }
int32_t Be24(const uint8_t* p) { return p[0] << 16 | p[1] << 8 | p[2]; }

int ReadGeometry(PtkDocument* d, PtkGeometry* g) {
  uint8_t* data;
  int32_t length;
  int status = ReadData(d, &data, &length);
  if (status != 1) return status;
  // Fields the record does not hold read as 0.
  uint8_t bytes[12] = {};
  std::memcpy(bytes, data, length < 12 ? length : 12);
  V_LocalFree(data, VK_SRC);
  if (bytes[0] != bytes[1]) return kPtkMalformed;
  g->unitBaseSet = bytes[0] != 0;
  g->xUnits = Be16(bytes + 2);
  g->yUnits = Be16(bytes + 4);
  g->width = Be24(bytes + 6);
  g->height = Be24(bytes + 9);
  return 1;
}

PtkFontEntry* NewFontEntry() {
  auto* e = static_cast<PtkFontEntry*>(V_LocalAlloc(1, sizeof(PtkFontEntry), VK_SRC));
  if (e) std::memset(e, 0, sizeof *e);
  return e;
}

void ConvertName(char* out, const uint8_t* in) {
  uint8_t bytes[8];
  std::memcpy(bytes, in, 8);
  PtkEbcdicToAscii(bytes, 8);
  std::memcpy(out, bytes, 8);
}

int ReadCodedFontGroups(PtkDocument* d, const uint8_t* data, int32_t length) {
  PtkFreeFonts(d);
  PtkFontEntry* entry = NewFontEntry();
  if (!entry) return VK_ERR_NO_MEMORY;
  d->fonts = d->currentFont = entry;
  int32_t offset = 0;
  int32_t remaining = length;
  for (;;) {
    if (remaining < 2) return 1;
    const int32_t groupLength = Be16(data + offset);
    // A group shorter than its own length field would never advance.
    if (groupLength > remaining || groupLength < 2) return 1;
    remaining -= groupLength;
    const uint8_t* group = data + offset;
    int32_t t = 2;
    while (groupLength - t > 2) {
      const uint8_t* triplet = group + t;
      const int32_t tripletLength = triplet[0];
      if (tripletLength < 2 || t + tripletLength > groupLength) break;
      const uint8_t id = triplet[1];
      if (id == 0x24 && tripletLength >= 4) {
        entry->localId = triplet[3];
      } else if (id == 0x02 && tripletLength >= 12) {
        const uint8_t type = triplet[2];
        if (type == 0x85) {
          entry->kind = 2;
          ConvertName(entry->codePageName, triplet + 4);
        } else if (type == 0x86) {
          entry->kind = 2;
          ConvertName(entry->characterSetName, triplet + 4);
        } else if (type == 0x84) {
          entry->kind = 1;
          std::memcpy(entry->grid, triplet + 4, 8);
          entry->fgid = entry->fgidCopy = static_cast<uint16_t>(Be16(entry->grid + 4));
          PtkFontSizeFromWidth(d, entry, Be16(entry->grid + 6), entry->fgid);
        }
      }
      t += tripletLength;
    }
    offset += groupLength;
    if (remaining == 0) return 1;
    PtkFontEntry* next = NewFontEntry();
    if (!next) return VK_ERR_NO_MEMORY;
    entry->next = next;
    entry = d->currentFont = next;
  }
}

}  // namespace

const uint8_t* PtkEbcdicTable() { return kEbcdic; }

void PtkEbcdicToAscii(uint8_t* buffer, int32_t length) {
  for (int32_t i = 0; i < length; ++i) buffer[i] = kEbcdic[buffer[i]];
}

int PtkSeek(PtkDocument* d, int64_t offset) {
  if (offset < 0) return kPtkShortRead;
  return V_RedirectedSeek(d->file, offset, VK_SEEK_SET) == offset ? 1 : kPtkShortRead;
}

int PtkSkipData(PtkDocument* d) {
  const int32_t n = d->header.DataLength();
  if (n <= 0) return 1;
  const int64_t here = Tell(d);
  if (here < 0) return kPtkShortRead;
  return PtkSeek(d, here + n);
}

int PtkReadFieldHeader(PtkDocument* d, PtkFieldHeader* h) {
  int status = ReadIntroducer(d, h);
  if (status != 1) return status;
  if (h->type == kBdt) return CheckDocument(d, *h);
  return 1;
}

int PtkCountPages(PtkDocument* d, int32_t* count) {
  *count = 0;
  int status = PtkReadFieldHeader(d, &d->header);
  if (status <= 0) return status;
  if (d->header.type != kBdt) return kPtkMalformed;
  if (PtkSkipData(d) != 1) return kPtkShortRead;
  for (;;) {
    status = PtkReadFieldHeader(d, &d->header);
    if (status <= 0) return status;
    if (d->header.type == kBpg) ++*count;
    // A skip past the end shows as a short read of the next introducer.
    PtkSkipData(d);
    if (d->header.type == kEdt) return 1;
  }
}

int PtkLocatePage(PtkDocument* d) {
  int32_t pages = 0;
  int status;
  bool afterEdt = false;
  if (d->requestedPage > 0) {
    for (;;) {
      status = PtkReadFieldHeader(d, &d->header);
      if (status <= 0) return status;
      if (d->header.type == kBpg) ++pages;
      if (d->header.type == kEdt) afterEdt = true;
      if (PtkSkipData(d) != 1) return kPtkShortRead;
      if (pages == d->requestedPage || afterEdt) break;
    }
  } else {
    // No BPG matches: the search runs through the EDT.
    for (;;) {
      status = PtkReadFieldHeader(d, &d->header);
      if (status <= 0) return status;
      if (PtkSkipData(d) != 1) return kPtkShortRead;
      if (d->header.type == kEdt) break;
    }
  }
  for (;;) {
    status = PtkReadFieldHeader(d, &d->header);
    if (status <= 0) return status;
    status = PtkDispatchSetupField(d);
    if (status <= 0) return status;
    if (d->header.type == kPtx) {
      const int32_t n = d->header.DataLength();
      return n > 0 ? PtkSeek(d, Tell(d) - n) : 1;
    }
  }
}

int PtkDispatchSetupField(PtkDocument* d) {
  int status;
  switch (d->header.type) {
    case kMcf: status = PtkReadMapCodedFont(d); break;
    case kIpo: status = PtkReadIncludePageOverlay(d); break;
    case kPtd2: status = PtkReadTextDescriptor(d); break;
    case kPgd: status = PtkReadPageDescriptor(d); break;
    default:
      status = PtkSkipData(d);
      break;
  }
  return status > 0 ? 1 : status;
}

int PtkReadPageDescriptor(PtkDocument* d) { return ReadGeometry(d, &d->pageGeometry); }

int PtkReadTextDescriptor(PtkDocument* d) { return ReadGeometry(d, &d->textGeometry); }

int PtkReadMapCodedFont(PtkDocument* d) {
  uint8_t* data;
  int32_t length;
  int status = ReadData(d, &data, &length);
  if (status != 1) return status;
  const bool groups =
      length > 5 && (data[3] == 0x24 || (data[3] == 0x02 && data[4] == 0x84 && data[5] == 0x00));
  if (groups) {
    status = ReadCodedFontGroups(d, data, length);
  } else {
    d->font.face = "Courier";
    d->font.size = 7;
    d->font.width = 84;
    status = 1;
  }
  V_LocalFree(data, VK_SRC);
  return status < 0 ? status : 1;
}

int PtkReadIncludePageOverlay(PtkDocument* d) {
  uint8_t* data;
  int32_t length;
  int status = ReadData(d, &data, &length);
  if (status != 1) return status;
  uint8_t name[8];
  std::memset(name, 0x40, sizeof name);
  std::memcpy(name, data, length < 8 ? length : 8);
  V_LocalFree(data, VK_SRC);
  PtkEbcdicToAscii(name, 8);
  std::memset(d->overlayName, 0, 9);
  for (int i = 0; i < 8; ++i)
    if (name[i] != 0x20) d->overlayName[i] = static_cast<char>(name[i]);
  return 1;
}

void PtkFontSizeFromWidth(PtkDocument* /*d*/, PtkFontEntry* entry, int32_t width, int32_t fgid) {
  static const int32_t kFixed[][2] = {{84, 7}, {96, 8}, {120, 10}, {144, 12}, {168, 14}, {240, 20}};
  static const int32_t kProportional[][2] = {{40, 6},   {47, 7},   {53, 8},   {60, 9},   {67, 10},
                                             {73, 11},  {80, 12},  {93, 14},  {107, 16}, {120, 18},
                                             {133, 20}, {160, 24}, {200, 30}, {240, 36}};
  const bool fixed = (fgid & 0xFFF3) == 0x01A0 || fgid == 26;
  const int32_t (*table)[2] = fixed ? kFixed : kProportional;
  const size_t n = fixed ? sizeof kFixed / sizeof kFixed[0] : sizeof kProportional / sizeof kProportional[0];
  entry->size = static_cast<uint16_t>(fixed ? 10 : 8);
  entry->width = 0;
  for (size_t i = 0; i < n; ++i)
    if (table[i][0] == width) {
      entry->size = static_cast<uint16_t>(table[i][1]);
      entry->width = static_cast<uint16_t>(width);
    }
}

int PtkFontFaceFromFgid(PtkDocument* d, int32_t fgid) {
  static const struct {
    int32_t fgid;
    const char* face;
  } kFaces[] = {{416, "Courier New"},        {420, "Courier New Bold"},
                {424, "Courier New Italic"}, {428, "Courier New Bold Italic"},
                {2304, "Courier"},           {2305, "Courier New Bold"},
                {2306, "Courier Italic"},    {2307, "Courier Bold Italic"},
                {2308, "Times New Roman"},   {2309, "Times New Roman Bold"},
                {2310, "Times New Roman Italic"}, {2311, "Times New Roman Bold Italic"}};
  for (const auto& f : kFaces)
    if (f.fgid == fgid) {
      d->font.face = f.face;
      return 1;
    }
  return kPtkMalformed;
}

void PtkDirectoryOfPath(char* path) {
  if (!path) return;
  char* cut = nullptr;
  for (char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') cut = p;
  char* from = cut ? cut + 1 : path;
  std::memset(from, 0, std::strlen(from));
}

void PtkFreeFonts(PtkDocument* d) {
  for (PtkFontEntry* e = d->fonts; e;) {
    PtkFontEntry* next = e->next;
    V_LocalFree(e, VK_SRC);
    e = next;
  }
  d->fonts = d->currentFont = nullptr;
}

void PtkDocument_Init(PtkDocument* d) {
  std::memset(d, 0, sizeof *d);
  d->file = -1;
  d->bitsPerPixel = 1;
  d->pageBitmapSize = sizeof(BITMAPHANDLE);
  d->xScale = d->yScale = 1.0;
  d->xFactor = d->yFactor = 1.0;
  d->textColour = 0xFF000000u;
}
