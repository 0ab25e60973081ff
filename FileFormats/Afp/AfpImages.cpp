// Image-bearing content of a page, overlay or page segment: IOCA image
// objects (decoded by the host), IM images (assembled here from their
// cells), object containers, Include Object, the object-area fields that
// place them, and the one step that scales, turns and draws a raster.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AfpDocument.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Header codes this code compares against itself: the two cell codes while looking ahead in an IM
// image, the two end codes to stop the nested read in IncludeObject. Other fields go through
// AfpDispatchObjectField.
enum : uint16_t {
  kImCellPositionCode = 0xAC7B,
  kImRasterDataCode = 0xEE7B,
  kEndResourceCode = 0xA9CE,
  kEndObjectContainerCode = 0xA992,
};


// Big-endian readers with no bounds check: the caller must know that two or three bytes are there.
// The result is unsigned, so FF FF gives 65535, not -1.
int32_t ImgBe16(const uint8_t* p) { return p[0] << 8 | p[1]; }
int32_t ImgBe24(const uint8_t* p) { return p[0] << 16 | p[1] << 8 | p[2]; }

// A handle can outlive its pixels, since DrawBitmapScaled frees them and leaves the structure with
// the record. Drawing code therefore tests this, not just the pointer.
bool HasPixels(const BITMAPHANDLE* b) { return b && (b->Flags & VK_BMF_ALLOCATED) && b->Data; }

// The current field's data, whole, on the heap.
struct FieldData {
  // Owned by this object and freed with it. A copy would free the same block twice, and a second
  // Read would lose the first block, so use one object per field.
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  ~FieldData() {
    if (bytes) V_LocalFree(bytes, VK_SRC);
  }
  // An empty field succeeds with bytes still null and length 0, so callers test length before they
  // index. A field that ends early gives kAfpShortRead, so after a result of 1 length is the full
  // data length.
  int Read(AfpDocument* d) {
    const int32_t n = d->header.DataLength();
    if (n <= 0) return 1;
    bytes = static_cast<uint8_t*>(V_LocalAllocInit(1, n, VK_SRC));
    if (!bytes) return VK_ERR_NO_MEMORY;
    const int status = AfpReadFieldData(d, bytes, n, &length);
    if (status != 1) return status;
    return length == n ? 1 : kAfpShortRead;
  }
};

// Small descriptors: at most capacity bytes, the rest zero.
int ReadSmall(AfpDocument* d, uint8_t* buffer, int32_t capacity, int32_t* length) {
  // Clearing first lets callers read fixed offsets without testing the length: what a short field
  // lacks reads as 0.
  std::memset(buffer, 0, capacity);
  return AfpReadFieldData(d, buffer, capacity, length);
}

// Adds n bytes to what the record has gathered. The buffer grows by doubling, so a picture spread
// over many small fields isn't copied anew for each one.
int AppendData(AfpResource* r, const uint8_t* bytes, int32_t n) {
  if (n <= 0) return 1;
  // Summed in 64 bits, because two large int32_t lengths could wrap to a negative total and pass
  // the limit.
  if (static_cast<int64_t>(r->dataLength) + n > kAfpMaxImageData) return kAfpMalformed;
  const int32_t wanted = r->dataLength + n;
  if (wanted > r->dataCapacity) {
    // Growth starts at 4096 for an empty record: a first field of 5000 bytes gets 8192, and 9000
    // bytes in all would then move it to 16384.
    int64_t grown = r->dataCapacity ? r->dataCapacity : 4096;
    while (grown < wanted) grown *= 2;
    // The clamp can't make the buffer too small, since wanted was checked against the same limit
    // above.
    if (grown > kAfpMaxImageData) grown = kAfpMaxImageData;
    void* p = V_LocalRealloc(r->data, static_cast<size_t>(grown), VK_SRC);
    if (!p) return VK_ERR_NO_MEMORY;
    r->data = static_cast<uint8_t*>(p);
    std::memset(r->data + r->dataCapacity, 0, static_cast<size_t>(grown - r->dataCapacity));
    r->dataCapacity = static_cast<int32_t>(grown);
  }
  std::memcpy(r->data + r->dataLength, bytes, n);
  r->dataLength = wanted;
  return 1;
}

// Capacity must drop to 0 together with the pointer; otherwise the next AppendData would skip its
// allocation and copy to null.
void FreeData(AfpResource* r) {
  if (r->data) V_LocalFree(r->data, VK_SRC);
  r->data = nullptr;
  r->dataLength = r->dataCapacity = 0;
}

// Two blocks go here, the pixels first and then the handle structure that points to them. Clearing
// the pointer makes a second call do nothing.
void FreeBitmapOf(AfpResource* r) {
  if (!r->bitmap) return;
  V_FreeBitmap(r->bitmap);
  V_LocalFree(r->bitmap, VK_SRC);
  r->bitmap = nullptr;
}

// Replaces any earlier bitmap of the record with a zeroed handle, which has no pixels yet. On
// failure it returns null and the record's pointer is null too.
BITMAPHANDLE* NewHandle(AfpResource* r) {
  FreeBitmapOf(r);
  r->bitmap = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, sizeof(BITMAPHANDLE), VK_SRC));
  if (r->bitmap) r->bitmap->uStructSize = sizeof(BITMAPHANDLE);
  return r->bitmap;
}

AfpResource* Current(AfpDocument* d) { return d->currentResource; }

// Adds a record that starts at the current field. Null has two causes, which the callers tell
// apart by the resource count: at the limit the input is malformed, below it memory ran out.
AfpResource* AppendImageRecord(AfpDocument* d) {
  const char none[9] = {};
  AfpResource* r = AfpAppendResource(d, none, d->header.start);
  if (r) r->hasImage = 1;
  return r;
}

// Recolours a 1-bit image without touching its pixels: bits of 0 stay white and bits of 1 take the
// named colour. The quad is ordered blue, green, red, so 0x0002 (red) gives {0, 0, 255, 0}.
void SetPaletteColour(BITMAPHANDLE* b, uint16_t value) {
  const OcaColour c = OcaNamedColour(value);
  const VK_RGBQUAD entries[2] = {{255, 255, 255, 0}, {c.blue, c.green, c.red, 0}};
  V_PutBitmapColors(b, 0, 2, entries);
}

// Turns the gathered bytes into the record's bitmap through the host's callback. A segment is
// passed with a filled-in info structure, an object container without one.
int HostDecode(AfpDocument* d, AfpResource* r, bool segment) {
  // Without the host's decoder the image is left out, not the page.
  if (!d->hostLoadFromMemory || r->dataLength <= 0) {
    FreeData(r);
    return 1;
  }
  BITMAPHANDLE* b = NewHandle(r);
  if (!b) return VK_ERR_NO_MEMORY;
  FilterFileInfo info;
  std::memset(&info, 0, sizeof info);
  if (segment) {
    auto* words = reinterpret_cast<uint32_t*>(&info);
    words[0] = VK_FILEINFO_SIZE;
    words[1] = 254;
    words[132] = 1;
    words[148] = 4096;
  }
  const int status = d->hostLoadFromMemory(r->data, b, sizeof(BITMAPHANDLE), 0, 1, static_cast<uint64_t>(r->dataLength),
                                           nullptr, segment ? &info : nullptr);
  // The encoded bytes are dropped whether decoding worked or not, so the record's next image
  // starts with an empty buffer. A failed decode also removes the half-made handle, leaving no
  // bitmap rather than a partial one.
  FreeData(r);
  if (status != 1) {
    FreeBitmapOf(r);
    return status;
  }
  return 1;
}

// 1 when the field after the current one is of the given code.
bool NextFieldIs(AfpDocument* d, uint16_t code) {
  // Both the file position and the current header are put back below, so the caller can go on with
  // its own field as if nothing had been read. A failed seek or header read counts as no match.
  const int64_t back = AfpTell(d);
  const StructuredFieldHeader saved = d->header;
  bool is = false;
  if (AfpSeek(d, saved.End()) == 1) {
    StructuredFieldHeader next{};
    is = ReadStructuredFieldHeader(d, &next) >= 1 && next.code == code;
  }
  d->header = saved;
  AfpSeek(d, back);
  return is;
}

// A 1-bit raster as rows of bits: the cell being assembled.
struct Bits {
  // Rows are padded to whole bytes, the leftmost pixel in the top bit: 10 pixels take a stride of
  // 2. The block belongs to this object, so pass it by reference; a copy would free it twice.
  int32_t width = 0, height = 0, stride = 0;
  uint8_t* bytes = nullptr;
  ~Bits() {
    if (bytes) V_LocalFree(bytes, VK_SRC);
  }
  bool Make(int32_t w, int32_t h) {
    width = w, height = h, stride = (w + 7) / 8;
    // Zeroed, so a new raster is all 0 bits and Set needs only to turn bits on. The extra byte
    // keeps the request from being zero bytes long.
    bytes = static_cast<uint8_t*>(V_LocalAllocInit(1, static_cast<size_t>(stride) * h + 1, VK_SRC));
    return bytes != nullptr;
  }
  // For x = 10 the byte is 1 and the shift 5, the third bit from the left. Neither Get nor Set
  // checks its range.
  int Get(int32_t x, int32_t y) const { return bytes[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8) & 1; }
  void Set(int32_t x, int32_t y) { bytes[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
};

// Reads one bit of a packed stream, counting from the top bit of the first byte. Past the end it
// gives 0, so an image whose data stops early goes on in white.
int BitAt(const uint8_t* data, int64_t length, int64_t bit) {
  const int64_t byte = bit / 8;
  return byte < length ? data[byte] >> (7 - bit % 8) & 1 : 0;
}

// Writes n bits of src (its first bit the top bit of src[0]) into dst from
// bit at on, leaving dst's other bits. The bits written may lie in the
// bytes read as long as they are not among the n read.
void PutBits(uint8_t* dst, int64_t at, const uint8_t* src, int64_t n) {
  if (n <= 0) return;
  uint8_t* d = dst + at / 8;
  const int s = static_cast<int>(at % 8);
  const int64_t whole = n / 8;
  const int rest = static_cast<int>(n % 8);
  if (s == 0) {
    // Must be memmove and not memcpy: PutCell doubles its row of tiles within one buffer.
    std::memmove(d, src, static_cast<size_t>(whole));
  } else {
    const uint8_t low = static_cast<uint8_t>(0xFF >> s), high = static_cast<uint8_t>(~low);
    // Each source byte straddles two destination bytes. With s = 3 its upper five bits go to the
    // low end of d[i] and its last three to the top of d[i + 1]; the masks keep the neighbouring
    // bits.
    for (int64_t i = 0; i < whole; ++i) {
      const uint8_t v = src[i];
      d[i] = static_cast<uint8_t>((d[i] & high) | v >> s);
      d[i + 1] = static_cast<uint8_t>((d[i + 1] & low) | v << (8 - s));
    }
  }
  if (rest == 0) return;
  // Marks the leftover bits across two bytes. With rest = 5 and s = 6 the top five bits, 0xF8,
  // become 0x03E0: two bits at the end of the first byte and three at the start of the second.
  const unsigned mask = (0xFF00u >> rest & 0xFFu) << 8 >> s;  // over d[whole], d[whole + 1]
  const unsigned value = (static_cast<unsigned>(src[whole]) << 8 >> s) & mask;
  d[whole] = static_cast<uint8_t>((d[whole] & ~(mask >> 8)) | value >> 8);
  // Touched only when bits spill over. With rest = 5 and s = 3 the mask is 0x1F00, and the next
  // byte may already lie beyond the row.
  if (mask & 0xFF) d[whole + 1] = static_cast<uint8_t>((d[whole + 1] & ~mask) | (value & 0xFF));
}

// Writes one cell (tiled over the target size when it repeats) into the
// record's bitmap at (x, y), clipped to the bitmap. A row of tiles is made
// once per bitmap row by doubling, then written a byte at a time.
void PutCell(BITMAPHANDLE* b, const Bits& cell, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (cell.width <= 0 || cell.height <= 0) return;
  // Edges are worked out in 64 bits because position plus size can pass the int32_t range. An
  // empty result after clipping leaves the bitmap as it was.
  const int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, b->Width);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, b->Height);
  if (x1 <= x0 || y1 <= y0) return;
  const int64_t span = x1 - x0;
  // Column of the cell that falls on the first visible pixel. A cell 8 wide placed at x = -5
  // starts with its column 5, so the tiling stays in step when the left edge is cut off.
  const int32_t phase = static_cast<int32_t>((x0 - x) % cell.width);
  const int64_t first = std::min<int64_t>(cell.width, span);
  // A cell row read straight from the cell: it starts on a byte and needs
  // no second tile.
  const bool straight = phase % 8 == 0 && span <= cell.width - phase;
  Bits pattern;
  if (!straight && !pattern.Make(static_cast<int32_t>(span), 1)) return;
  for (int64_t row = y0; row < y1; ++row) {
    uint8_t* line = b->Data + static_cast<size_t>(row) * b->BytesPerLine;
    const int32_t cy = static_cast<int32_t>((row - y) % cell.height);
    const uint8_t* cellRow = cell.bytes + static_cast<size_t>(cy) * cell.stride;
    if (straight) {
      PutBits(line, x0, cellRow + phase / 8, span);
      continue;
    }
    // Set can't clear a bit, so marks from the row before must be wiped before this row's tile is
    // laid down.
    std::memset(pattern.bytes, 0, static_cast<size_t>(pattern.stride));
    for (int32_t j = 0; j < first; ++j)
      if (cell.Get((phase + j) % cell.width, cy)) pattern.Set(j, 0);
    // The filled part is a whole number of tiles, so copying it behind itself keeps the period.
    // With a cell of 10 and a span of 35, the row grows from 10 to 20 and then takes the last 15.
    for (int64_t filled = first; filled < span; filled *= 2)
      PutBits(pattern.bytes, filled, pattern.bytes, std::min(filled, span - filled));
    PutBits(line, x0, pattern.bytes, span);
  }
}

void ClearImageGeometry(AfpResource* r) {
  r->cellPlaced = r->outputPlaced = r->replicate = 0;
  r->cellX = r->cellY = r->cellWidth = r->cellHeight = r->fillWidth = r->fillHeight = 0;
  r->outputX = r->outputY = 0;
}

}  // namespace

// The values 0x0001 to 0x0006 and their 0xFF forms share a colour. A value not listed gives black,
// and so does the 0 that a short descriptor leaves in imageColour.
OcaColour OcaNamedColour(uint16_t value) {
  switch (value) {
    case 0x0001: case 0xFF01: return {0, 0, 255};
    case 0x0002: case 0xFF02: return {255, 0, 0};
    case 0x0003: case 0xFF03: return {255, 0, 255};
    case 0x0004: case 0xFF04: return {0, 255, 0};
    case 0x0005: case 0xFF05: return {0, 255, 255};
    case 0x0006: case 0xFF06: return {255, 255, 0};
    case 0x0007: case 0xFF08: return {255, 255, 255};
    case 0x0009: return {0, 0, 170};
    case 0x000A: return {255, 128, 0};
    case 0x000B: return {170, 0, 170};
    case 0x000C: return {0, 146, 0};
    case 0x000D: return {0, 146, 170};
    case 0x000E: return {196, 160, 32};
    case 0x000F: return {131, 131, 131};
    case 0x0010: return {144, 48, 0};
    default: return {0, 0, 0};
  }
}

// Releases the encoded bytes and the decoded bitmap, but leaves the record's position, resolution
// and flags alone.
void FreeResourceImage(AfpResource* r) {
  FreeData(r);
  FreeBitmapOf(r);
}

// Works out how many image pixels go into one drawn pixel; callers divide bitmap sizes by it. The
// descriptor's value counts units per ten inches: 3000 on a 96 dpi screen gives 300 / 96 = 3.125,
// then divided by the document's scale.
int ComputeImageScale(AfpDocument* d) {
  int sx = V_GetScreenDpiX(), sy = V_GetScreenDpiY();
  if (sx <= 0) sx = 96;
  if (sy <= 0) sy = 96;
  const AfpResource* r = Current(d);
  const int32_t res = r ? (r->imageXResolution > r->imageYResolution ? r->imageXResolution : r->imageYResolution) : 0;
  double x = static_cast<double>(res / 10) / sx, y = static_cast<double>(res / 10) / sy;
  // Both axes fall back together when there is no resolution, or one below 10, which the integer
  // division turns into 0. This also keeps the factors from being zero divisors.
  if (x == 0 || y == 0) x = y = 2.5;
  d->imageXFactor = x / d->xScale;
  d->imageYFactor = y / d->yScale;
  d->scaleReady = 1;
  return 1;
}

// On a page the image needs a record of its own; within a resource its fields go into the record
// that is already current, unless a medium overlay is being drawn.
int BeginImageObject(AfpDocument* d) {
  if (!d->inResource || d->drawingMediumOverlay) {
    if (!AppendImageRecord(d)) return d->resourceCount >= kAfpMaxNamedEntries ? kAfpMalformed : VK_ERR_NO_MEMORY;
  }
  // The object's own descriptor may overwrite the page units, so they are kept here for
  // EndImageObject to put back after drawing.
  d->savedImagePageGeometry = d->pageGeometry;
  d->savedImageTextGeometry = d->textGeometry;
  return 1;
}

int BeginImImage(AfpDocument* d) {
  if (!d->inResource && !AppendImageRecord(d))
    return d->resourceCount >= kAfpMaxNamedEntries ? kAfpMalformed : VK_ERR_NO_MEMORY;
  return 1;
}

// Walks the field's triplets, whose first byte is their length including itself. Type 0x4B changes
// the page units until the image ends; 0x4C gives the size that scale-to-fit uses.
int ReadObjectAreaDescriptor(AfpDocument* d) {
  if (!Current(d)) return 1;
  FieldData f;
  const int status = f.Read(d);
  if (status != 1) return status;
  for (int32_t at = 0; at < f.length;) {
    const int32_t length = f.bytes[at];
    // A zero length can't move the walk forward, so such bytes are stepped over singly as padding.
    // A length of 1, or one past the field's end, stops the walk instead.
    if (length == 0) {
      ++at;
      continue;
    }
    if (at + length > f.length || length < 2) break;
    const uint8_t* t = f.bytes + at;
    if (t[1] == 0x4B && length >= 8) {
      d->pageGeometry.xUnits = ImgBe16(t + 4);
      d->pageGeometry.yUnits = ImgBe16(t + 6);
      // The unit factors were derived from the old units, so they have to be computed again before
      // the next position is converted.
      d->scaleReady = 0;
    } else if (t[1] == 0x4C && length >= 9) {
      d->objectAreaWidth = ImgBe24(t + 3);
      d->objectAreaHeight = ImgBe24(t + 6);
    }
    at += length;
  }
  return 1;
}

// An open graphics object takes the position ahead of any current resource, and its rotation isn't
// read. Otherwise the position and turn go to the image record for the End methods.
int ReadObjectAreaPosition(AfpDocument* d) {
  AfpResource* r = Current(d);
  AfpGraphicsObject* g = d->graphicsObject;
  if (!r && !g) return 1;
  uint8_t data[10];
  int32_t n = 0;
  const int status = ReadSmall(d, data, 10, &n);
  if (status != 1) return status;
  if (g) {
    // Inside a graphics object the position places its window on the page.
    g->areaX = ImgBe16(data + 3);
    g->areaY = ImgBe16(data + 6);
    g->areaPlaced = 1;
    return 1;
  }
  r->outputX = ImgBe16(data + 3);
  r->outputY = ImgBe16(data + 6);
  r->outputPlaced = 1;
  // The angle is stored in 1/128 degree and kept in 1/100: 0x2D00 is 11520, and 11520 / 128 = 90
  // degrees, so 9000. Other angles leave the rotation unchanged, and a field without these bytes
  // reads as 0.
  switch (ImgBe16(data + 8)) {
    case 0x0000: r->rotation = 0; break;
    case 0x2D00: r->rotation = 9000; break;
    case 0x5A00: r->rotation = 18000; break;
    case 0x8700: r->rotation = 27000; break;
    default: break;
  }
  return 1;
}

// Looks past the two leading bytes for a 0x04 triplet with option 0x20, which asks for the image
// to be fitted to its area. The flag is set here but not cleared when the option is absent.
int ReadMapImageObject(AfpDocument* d) {
  if (!Current(d)) return 1;
  FieldData f;
  const int status = f.Read(d);
  if (status != 1) return status;
  for (int32_t at = 2; at < f.length;) {
    const int32_t length = f.bytes[at];
    // Lengths under 2 must end the walk: 0 would loop forever and 1 would leave no type byte to
    // read.
    if (length < 2 || at + length > f.length) break;
    if (f.bytes[at + 1] == 0x04 && length >= 3 && f.bytes[at + 2] == 0x20) d->scaleToFit = 1;
    at += length;
  }
  return 1;
}

int ReadImageDataDescriptor(AfpDocument* d) {
  AfpResource* r = Current(d);
  if (!r) return 1;
  FieldData f;
  const int status = f.Read(d);
  if (status != 1) return status;
  if (f.length >= 5) {
    r->imageXResolution = ImgBe16(f.bytes + 1);
    r->imageYResolution = ImgBe16(f.bytes + 3);
  }
  // The first 0xF6 byte decides, and the search stops there even if too few bytes follow it.
  for (int32_t at = 6; at < f.length; ++at) {
    if (f.bytes[at] != 0xF6) continue;
    // For this kind of image cellX holds a colour value, not a position: EndImageObject hands it
    // to SetPaletteColour. Only IM images use the field as a coordinate.
    if (at + 6 <= f.length) r->cellX = ImgBe16(f.bytes + at + 4);
    break;
  }
  ComputeImageScale(d);
  // ComputeImageScale marks the scale as ready although it doesn't work out the unit factors.
  // Clearing the mark makes EndImageObject call ComputeUnitScale before it divides by them.
  d->scaleReady = 0;
  return 1;
}

// Gathers an image segment field by field and decodes it when the closing bytes arrive. A begin
// sequence restarts the gathering.
int AppendImageData(AfpDocument* d) {
  AfpResource* r = Current(d);
  FieldData f;
  int status = f.Read(d);
  if (status != 1 || !r) return status;
  // Outside a resource, data of a page that wasn't asked for is left undecoded, unless a medium
  // map has been seen.
  if (!d->inResource && !d->mediumMapSeen && d->currentPage != d->requestedPage) return 1;
  // Sends DrawResourceRaster to its sizing by image factors and object area, rather than by the
  // record's own resolution.
  r->hasImage = 0;
  const uint8_t* p = f.bytes;
  const int32_t n = f.length;
  static const uint8_t kBegin[5] = {0x70, 0x00, 0x91, 0x01, 0xFF};
  static const uint8_t kEnd[4] = {0x93, 0x00, 0x71, 0x00};
  static const uint8_t kTileEnd[6] = {0x8D, 0x00, 0x93, 0x00, 0x71, 0x00};
  if (n >= 12 && std::memcmp(p, kBegin, 5) == 0) {
    // A new segment: what an unfinished one gathered is dropped.
    FreeData(r);
    // Serves here as the mark of an open segment. Closing bytes without a begin don't start a
    // decode, and the mark is cleared after decoding.
    r->cellPlaced = 1;
    r->xResolution = ImgBe16(p + 8) / 10;
    r->yResolution = ImgBe16(p + 10) / 10;
  }
  status = AppendData(r, p, n);
  if (status != 1) return status;
  const bool ends = n >= 4 && (std::memcmp(p + n - 4, kEnd, 4) == 0 || (n >= 6 && std::memcmp(p, kTileEnd, 6) == 0));
  if (!ends || !r->cellPlaced) return 1;
  status = HostDecode(d, r, true);
  r->cellPlaced = 0;
  // Both marks are set whatever the decoder returned, so a later Include Object doesn't read this
  // record again; the status still goes to the caller.
  r->decoded = 1;
  r->loaded = 1;
  return status;
}

// Finds the size of an IM image from its cells, for a descriptor that doesn't state it. It reads
// ahead through the run of cell fields and returns the farthest right and bottom edge of position
// plus fill size. Cells at x = 0 and x = 800, both filling 800, give a width of 1600.
int MeasureImCells(AfpDocument* d, int32_t* width, int32_t* height) {
  const int64_t back = AfpTell(d);
  const StructuredFieldHeader saved = d->header;
  int32_t w = 1, h = 1, fillW = 0, fillH = 0;
  int status = AfpSeek(d, saved.End()) == 1 ? 1 : kAfpShortRead;
  for (int32_t fields = 0; status == 1 && fields < 1000000; ++fields) {
    StructuredFieldHeader next{};
    if (ReadStructuredFieldHeader(d, &next) < 1) break;
    if (next.code != kImCellPositionCode && next.code != kImRasterDataCode) break;
    // The data readers work on the current field, so the header looked at must become the current
    // one first; the saved header returns after the loop.
    d->header = next;
    if (next.code == kImCellPositionCode) {
      uint8_t data[12];
      int32_t n = 0;
      status = ReadSmall(d, data, 12, &n);
      if (status != 1) break;
      // A shorter field keeps the fill size of the cell before it, as ReadImCellPosition does.
      if (n > 8) fillW = ImgBe16(data + 8);
      if (n > 10) fillH = ImgBe16(data + 10);
      const int32_t x = ImgBe16(data) + fillW, y = ImgBe16(data + 2) + fillH;
      if (x > w) w = x;
      if (y > h) h = y;
    }
    if (AfpSeek(d, next.End()) != 1) break;
  }
  d->header = saved;
  if (AfpSeek(d, back) != 1 && status == 1) status = kAfpShortRead;
  *width = w;
  *height = h;
  return status;
}

// Makes the blank 1-bit bitmap that DrawImRasterData writes its cells into, so it has to come
// before any raster data.
int ReadImInputDescriptor(AfpDocument* d) {
  AfpResource* r = Current(d);
  if (!r) return 1;
  uint8_t data[36];
  int32_t n = 0;
  int status = ReadSmall(d, data, 36, &n);
  if (status != 1) return status;
  r->hasImage = 1;
  r->xResolution = ImgBe16(data + 14) / 10;
  r->yResolution = ImgBe16(data + 16) / 10;
  int32_t w = ImgBe16(data + 18), h = ImgBe16(data + 20);
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  r->imageColour = ImgBe16(data + 34);
  // A size of 1 by 1, which is also what a missing size becomes, means that the cells determine
  // the real one.
  if (w == 1 && h == 1) {
    status = MeasureImCells(d, &w, &h);
    if (status != 1) return status;
  }
  // Checked before the bitmap is made: sizes come from the file.
  if (static_cast<double>(w) * h > kAfpMaxPagePixels) return kAfpMalformed;
  BITMAPHANDLE* b = NewHandle(r);
  if (!b) return VK_ERR_NO_MEMORY;
  // The work count belongs to one bitmap, so a new image starts with its full allowance.
  r->cellWork = 0;
  const OcaColour c = OcaNamedColour(static_cast<uint16_t>(r->imageColour));
  const VK_RGBQUAD palette[2] = {{255, 255, 255, 0}, {c.blue, c.green, c.red, 0}};
  status = V_CreateBitmap(b, sizeof(BITMAPHANDLE), 1, w, h, 1, 1, palette, 1, nullptr, 0);
  if (status <= 0) {
    FreeBitmapOf(r);
    return status;
  }
  return 1;  // zero pixels: index 0, white
}

// Gives the whole image a position of its own, which EndImImage prefers to that of a cell.
int ReadImOutputControl(AfpDocument* d) {
  AfpResource* r = Current(d);
  if (!r) return 1;
  uint8_t data[6];
  int32_t n = 0;
  const int status = ReadSmall(d, data, 6, &n);
  if (status != 1) return status;
  r->hasImage = 1;
  r->outputPlaced = 1;
  r->outputX = ImgBe16(data + 1);
  r->outputY = ImgBe16(data + 4);
  return 1;
}

// Sets up the place, size and fill of the raster data that follows. The values stay on the record
// until the next cell position replaces them.
int ReadImCellPosition(AfpDocument* d) {
  AfpResource* r = Current(d);
  if (!r) return 1;
  uint8_t data[12];
  int32_t n = 0;
  const int status = ReadSmall(d, data, 12, &n);
  if (status != 1) return status;
  r->hasImage = 1;
  r->cellX = ImgBe16(data);
  r->cellY = ImgBe16(data + 2);
  r->cellWidth = ImgBe16(data + 4);
  r->cellHeight = ImgBe16(data + 6);
  if (n > 8) r->fillWidth = ImgBe16(data + 8);
  if (n > 10) r->fillHeight = ImgBe16(data + 10);
  // 0xFFFF stands for the cell's own size in that direction. It has to be resolved before the
  // comparison below, or such a cell would count as repeating.
  if (r->fillWidth == 0xFFFF) r->fillWidth = r->cellWidth;
  if (r->fillHeight == 0xFFFF) r->fillHeight = r->cellHeight;
  r->cellPlaced = 1;
  // A cell of 64 by 64 with a fill of 640 by 64 is tiled; with a fill of 64 by 64, or 0 by 0, it
  // is drawn once.
  r->replicate = (r->fillWidth != 0 && r->fillWidth != r->cellWidth) ||
                 (r->fillHeight != 0 && r->fillHeight != r->cellHeight);
  return 1;
}

// Collects the raster bytes of one cell, or of the whole image when no cell was placed, then
// unpacks them into a Bits raster and writes that into the bitmap. Until enough bytes are there it
// returns 1 and waits.
int DrawImRasterData(AfpDocument* d) {
  AfpResource* r = Current(d);
  FieldData f;
  int status = f.Read(d);
  if (status != 1 || !r) return status;
  // Raster data before any descriptor has no bitmap to go into (its width
  // would divide by zero).
  BITMAPHANDLE* b = r->bitmap;
  if (!HasPixels(b) || b->BitsPerPixel != 1) return 1;
  const int32_t W = b->Width;
  int64_t expected;
  if (r->cellPlaced) {
    // A cell of no width or height holds no image (and would tile forever).
    if (r->cellWidth <= 0 || r->cellHeight <= 0) {
      FreeData(r);
      return 1;
    }
    // Counted with rows padded to whole bytes: a cell 20 wide and 10 high expects 3 * 10 = 30
    // bytes.
    expected = static_cast<int64_t>((r->cellWidth + 7) / 8) * r->cellHeight;
  } else {
    expected = static_cast<int64_t>((W + 7) / 8) * b->Height;
    const int64_t spread = static_cast<int64_t>(f.length) * 8 * ((W + 7) / 8) / W;
    if (spread > expected) expected = spread;
  }
  if (f.length > expected) expected = f.length;
  status = AppendData(r, f.bytes, f.length);
  if (status != 1) return status;
  // Too few bytes are waited for only while another raster field follows. The last field of a run
  // draws what has arrived, so short data still shows.
  if (r->dataLength < expected && NextFieldIs(d, kImRasterDataCode)) return 1;
  const int32_t length = r->dataLength;
  // Only the length is reset: the bytes are still read below, and the buffer is used again for the
  // next cell.
  r->dataLength = 0;
  r->hasImage = 1;
  int32_t cellX = r->cellX, cellY = r->cellY, cw = r->cellWidth, ch = r->cellHeight;
  if (!r->cellPlaced) {
    cellX = 0, cellY = 0, cw = W;
    // Without a cell the height comes from the amount of data, capped at 65535 rows to keep the
    // later products small.
    const int64_t rows = expected * 8 / W;
    ch = static_cast<int32_t>(rows < 65535 ? rows : 65535);
  }
  const uint8_t* data = r->data;
  // Rows of cw / 8 bytes one after another, or packed without padding.
  const bool byteRows = cw % 8 == 0 || r->replicate;
  const int64_t rowBits = byteRows ? static_cast<int64_t>(cw / 8) * 8 : cw;
  // Only what shows is built: the cell's part inside the image (a tile
  // reaching past the image's edge has no second tile there) and the rows
  // the data holds (past them a cell is white). Sizes come from the file.
  const int32_t shownWidth = cw < W - cellX ? cw : (W - cellX > 0 ? W - cellX : 0);
  const int32_t shownHeight = ch < b->Height - cellY ? ch : (b->Height - cellY > 0 ? b->Height - cellY : 0);
  // Rounded up, so a partly present row counts: 5 bytes at 16 bits a row make 3 rows, the last one
  // half white. A repeating cell under 8 pixels wide has no whole byte a row, so the zero is
  // caught before the division.
  const int64_t dataRows = rowBits > 0 ? (static_cast<int64_t>(length) * 8 + rowBits - 1) / rowBits : 0;
  const int32_t filledRows = static_cast<int32_t>(dataRows < shownHeight ? dataRows : shownHeight);
  if (shownWidth <= 0 || shownHeight <= 0) {
    r->loaded = 1;
    return 1;
  }
  // This has to stay after rowBits, which needs the full cell width to find where each row starts
  // in the data.
  if (shownWidth < cw || shownHeight < ch) cw = shownWidth, ch = shownHeight;
  // Every cell is built and written anew, so a few bytes a cell can cost
  // the image's size each: what the cells of one image write is bounded
  // by a few times the image (cells that tile it write it once).
  int64_t work = static_cast<int64_t>(cw) * ch;
  if (r->replicate)
    work += static_cast<int64_t>(std::min(r->fillWidth, W - cellX)) * std::min(r->fillHeight, b->Height - cellY);
  r->cellWork += work;
  if (r->cellWork > kAfpMaxCellWorkTimes * static_cast<int64_t>(W) * b->Height + kAfpCellWorkSlack)
    return kAfpMalformed;
  Bits cell;
  if (!cell.Make(cw, ch)) return VK_ERR_NO_MEMORY;
  // Reading stops where the row's bits stop; going on would take the first pixels of the next row.
  const int32_t rowEnd = byteRows ? static_cast<int32_t>(rowBits < cw ? rowBits : cw) : cw;
  for (int32_t y = 0; y < filledRows; ++y)
    for (int32_t x = 0; x < rowEnd; ++x)
      if (BitAt(data, length, static_cast<int64_t>(y) * rowBits + x)) cell.Set(x, y);
  if (r->replicate && cw % 8 != 0) {
    // The cell is brought to whole bytes before it is tiled.
    const bool up = cw % 8 > 2;
    // Both sides are rounded the same way, chosen by the width alone. A cell of 20 by 10 leaves 4
    // over and becomes 24 by 16; one of 18 by 10 leaves 2 and becomes 16 by 8.
    int32_t nw = up ? (cw + 7) / 8 * 8 : cw / 8 * 8, nh = up ? (ch + 7) / 8 * 8 : ch / 8 * 8;
    if (nw < 8) nw = 8;
    if (nh < 8) nh = 8;
    Bits sized;
    if (!sized.Make(nw, nh)) return VK_ERR_NO_MEMORY;
    // Nearest-pixel scaling: when 20 columns become 24, column 23 takes column 23 * 20 / 24 = 19,
    // so the source index stays below cw.
    for (int32_t y = 0; y < nh; ++y)
      for (int32_t x = 0; x < nw; ++x)
        if (cell.Get(static_cast<int32_t>(static_cast<int64_t>(x) * cw / nw),
                     static_cast<int32_t>(static_cast<int64_t>(y) * ch / nh)))
          sized.Set(x, y);
    PutCell(b, sized, cellX, cellY, r->fillWidth, r->fillHeight);
  } else if (r->replicate) {
    PutCell(b, cell, cellX, cellY, r->fillWidth, r->fillHeight);
  } else {
    PutCell(b, cell, cellX, cellY, cw, ch);
  }
  r->loaded = 1;
  return 1;
}

int ReadObjectContainerData(AfpDocument* d) {
  AfpResource* r = Current(d);
  FieldData f;
  const int status = f.Read(d);
  if (status != 1 || !r) return status;
  // Gathered up to End Object Container: a picture spans many fields.
  return AppendData(r, f.bytes, f.length);
}

// Decodes what ReadObjectContainerData gathered. A container without data leaves the record as it
// is.
int EndObjectContainer(AfpDocument* d) {
  AfpResource* r = Current(d);
  if (!r || r->dataLength <= 0) return 1;
  const int status = HostDecode(d, r, false);
  if (status != 1) return status;
  r->xResolution = r->bitmap->XResolution > 0 ? r->bitmap->XResolution : 96;
  r->yResolution = r->bitmap->YResolution > 0 ? r->bitmap->YResolution : 96;
  r->loaded = 1;
  return 1;
}

// Draws the decoded image at its object area if it belongs to the requested page, then restores
// the page's units. Within a resource the bitmap stays on the record for a later include.
int EndImageObject(AfpDocument* d) {
  AfpResource* r = Current(d);
  if (!r) return 1;
  if (!d->scaleReady) ComputeUnitScale(d);
  // Either axis stands in for a missing one, and 1 for both, so that later code can divide by the
  // resolution.
  if (r->xResolution <= 0) r->xResolution = r->yResolution;
  if (r->yResolution <= 0) r->yResolution = r->xResolution;
  if (r->xResolution <= 0) r->xResolution = r->yResolution = 1;
  BITMAPHANDLE* b = r->bitmap;
  if (!b || b->Width <= 0 || b->Height <= 0) return 1;
  int status = 1;
  if ((!d->inResource || d->drawingMediumOverlay) && d->currentPage == d->requestedPage && HasPixels(b)) {
    ComputeImageScale(d);
    double x = 0, y = 0;
    if (r->outputPlaced) {
      x = r->outputX / d->xFactor;
      y = r->outputY / d->yFactor;
    }
    // An image 2550 pixels wide at 300 dpi with a factor of 3.125 is drawn 816 pixels wide, which
    // is 8.5 inches at 96.
    int32_t width = static_cast<int32_t>(b->Width / d->imageXFactor);
    int32_t height = static_cast<int32_t>(b->Height / d->imageYFactor);
    if (d->scaleToFit && d->objectAreaWidth > 0 && d->objectAreaHeight > 0) {
      const double W = d->objectAreaWidth, H = d->objectAreaHeight;
      // The area is in page units; the image keeps its proportions.
      if (W < H) {
        // An upright area fixes the width and centres the height. If the area is 400 by 600 drawn
        // pixels, an image of 200 by 100 becomes 400 by 200 and moves down by (600 - 200) / 2 =
        // 200.
        width = static_cast<int32_t>(W / d->xFactor);
        height = static_cast<int32_t>(static_cast<double>(b->Height) / b->Width * width);
        y += (H / d->yFactor - height) / 2;
      } else {
        // A square or wide area fixes the height instead and centres the image from left to right.
        height = static_cast<int32_t>(H / d->yFactor);
        width = static_cast<int32_t>(static_cast<double>(b->Width) / b->Height * height);
        x += (W / d->xFactor - width) / 2;
      }
    }
    // cellX carries the colour stored by ReadImageDataDescriptor; 0 keeps the decoded palette.
    // Deeper images have no two-entry palette to recolour.
    if (r->cellX != 0 && b->BitsPerPixel == 1) SetPaletteColour(b, static_cast<uint16_t>(r->cellX));
    if (width > 0 && height > 0)
      status = DrawBitmapScaled(d, b, static_cast<int32_t>(x), static_cast<int32_t>(y), width, height, r->rotation, 1,
                                1, 0);
  }
  d->pageGeometry = d->savedImagePageGeometry;
  d->textGeometry = d->savedImageTextGeometry;
  // The factors still reflect the object's units, so they are recomputed for the restored ones. A
  // drawing error takes precedence over this result.
  const int scaled = ComputeUnitScale(d);
  return status != 1 ? status : scaled;
}

// Draws the assembled cells as one raster. Inside a resource nothing is drawn here and the bitmap
// is kept.
int EndImImage(AfpDocument* d) {
  AfpResource* r = Current(d);
  if (!r) return 1;
  if (r->xResolution <= 0) r->xResolution = r->yResolution;
  if (r->yResolution <= 0) r->yResolution = r->xResolution;
  if (r->xResolution <= 0) r->xResolution = r->yResolution = 1;
  BITMAPHANDLE* b = r->bitmap;
  if (!HasPixels(b) || d->inResource || d->currentPage != d->requestedPage) return 1;
  if (!d->scaleReady) ComputeUnitScale(d);
  // Page units per image pixel. Page units of 14400 per ten inches and an image of 240 dpi give
  // 1440 / 240 = 6.
  const double ex = (d->pageGeometry.xUnits / 10.0) / r->xResolution;
  const double ey = (d->pageGeometry.yUnits / 10.0) / r->yResolution;
  double x = 0, y = 0;
  if (r->outputPlaced) {
    x = r->outputX / d->xFactor * ex;
    y = r->outputY / d->yFactor * ey;
  } else if (r->cellPlaced) {
    x = r->cellX / d->xFactor;
    y = r->cellY / d->yFactor;
  }
  // The size is cut to whole pixels before the ratio is applied. With a ratio of 6 and an xFactor
  // of 15, a width of 250 gives 16 * 6 = 96, not 100.
  const int32_t width = static_cast<int32_t>(std::trunc(b->Width / d->xFactor) * ex);
  const int32_t height = static_cast<int32_t>(std::trunc(b->Height / d->yFactor) * ey);
  if (width <= 0 || height <= 0) return 1;
  return DrawBitmapScaled(d, b, static_cast<int32_t>(x), static_cast<int32_t>(y), width, height, r->rotation, 1, 1, 0);
}

// Places a named object on the page, reading its resource first if that hasn't been done. An
// unknown type or name is passed over with 1, so the rest of the page still draws.
int IncludeObject(AfpDocument* d) {
  if (!d->scaleReady) ComputeUnitScale(d);
  FieldData f;
  int status = f.Read(d);
  if (status != 1) return status;
  if (f.length < 16) return 1;
  const uint8_t type = f.bytes[9];
  if (type != 0x92 && type != 0xFB) return 1;
  char name[9];
  CopyResourceName(f.bytes, 8, name);
  const int32_t xOffset = ImgBe16(f.bytes + 11), yOffset = ImgBe16(f.bytes + 14);
  // Stays -1 unless a 0x4C triplet gives a size, so that a stated width of 0 can be told from
  // none.
  int32_t areaW = -1, areaH = -1;
  for (int32_t at = 27; at + 2 <= f.length;) {
    const int32_t length = f.bytes[at];
    if (length == 0 || at + length > f.length) break;
    if (f.bytes[at + 1] == 0x4C && length >= 9) {
      areaW = ImgBe24(f.bytes + at + 3);
      areaH = ImgBe24(f.bytes + at + 6);
    }
    at += length;
  }
  AfpResource* r = AfpFindResource(d, name);
  if (!r) return 1;
  if (!r->loaded) {
    // An object that includes itself would be read again without end.
    if (r->reading || d->nesting >= kAfpMaxNesting) return kAfpMalformed;
    // These marks and the saved state are undone after the loop whatever its status, so code
    // inside the loop must leave it by break, not by return.
    r->reading = 1;
    ++d->nesting;
    const int64_t back = AfpTell(d);
    const StructuredFieldHeader saved = d->header;
    const int32_t inResource = d->inResource;
    status = AfpSeek(d, r->offset) == 1 ? 1 : kAfpShortRead;
    while (status == 1) {
      // This count isn't reset here, so it bounds the nested reading of repeated includes
      // together, where the nesting depth alone would not.
      if (++d->nestedFields > kAfpMaxNestedFields) {
        status = kAfpMalformed;
        break;
      }
      const int read = ReadStructuredFieldHeader(d, &d->header);
      if (read < 1) {
        status = read;
        break;
      }
      // A copy, because dispatching the field can replace the document's header, for instance
      // through another include.
      const StructuredFieldHeader h = d->header;
      if (h.code == kEndResourceCode) break;
      status = AfpCountNestedField(d, h);
      if (status < 1) break;
      status = AfpDispatchObjectField(d);
      // Tested after the dispatch, since handling the end field is what decodes the container's
      // picture.
      if (h.code == kEndObjectContainerCode) break;
      // A handler may read only part of its field, so the next header is looked for at the field's
      // stated end.
      if (status == 1 && AfpSeek(d, h.End()) != 1) status = kAfpShortRead;
    }
    d->inResource = inResource;
    d->header = saved;
    --d->nesting;
    r->reading = 0;
    if (AfpSeek(d, back) != 1 && status == 1) status = kAfpShortRead;
    if (status < 1) return status;
    r->loaded = 1;
  }
  BITMAPHANDLE* b = r->bitmap;
  if (!HasPixels(b)) return 1;
  // When neither case below applies the size stays 0 by 0, which DrawBitmapScaled takes as the
  // bitmap's own size.
  int32_t width = 0, height = 0;
  if (areaW >= 0) {
    width = static_cast<int32_t>(areaW / d->xFactor);
    height = static_cast<int32_t>(areaH / d->yFactor);
  } else if (type == 0xFB && d->imageXFactor > 0.001 && d->imageYFactor > 0.001) {
    width = static_cast<int32_t>(d->objectAreaWidth / d->imageXFactor);
    height = static_cast<int32_t>(d->objectAreaHeight / d->imageYFactor);
  }
  return DrawBitmapScaled(d, b, static_cast<int32_t>(xOffset / d->xFactor), static_cast<int32_t>(yOffset / d->yFactor),
                          width, height, 0, 0, 0, 0);
}

// Draws a resource's raster with its own offset added to (x, y). Its size comes from the record's
// resolution where hasImage is set, otherwise from the image factors, with the object area taking
// precedence when it is known.
int DrawResourceRaster(AfpDocument* d, AfpResource* r, int32_t x, int32_t y, int32_t mode) {
  BITMAPHANDLE* b = r->bitmap;
  if (!HasPixels(b)) return 1;
  int32_t w = b->Width, h = b->Height;
  if (r->hasImage && r->xResolution > 0 && r->yResolution > 0) {
    // Adding half the resolution rounds to the nearest pixel at 96 dpi: 105 pixels at 300 dpi are
    // 33.6 and give 34, before the document's scale is applied.
    w = static_cast<int32_t>(((w * 96 + r->xResolution / 2) / r->xResolution) * d->xScale);
    h = static_cast<int32_t>(((h * 96 + r->yResolution / 2) / r->yResolution) * d->yScale);
  } else {
    if (d->imageXFactor > 0.001) w = static_cast<int32_t>(w / d->imageXFactor);
    if (d->imageYFactor > 0.001) h = static_cast<int32_t>(h / d->imageYFactor);
    if (d->objectAreaWidth != 0 && d->objectAreaHeight != 0) {
      const double fx = d->xFactor > d->imageXFactor ? d->xFactor : d->imageXFactor;
      const double fy = d->yFactor > d->imageYFactor ? d->yFactor : d->imageYFactor;
      if (fx > 0.001) w = static_cast<int32_t>(std::trunc(d->objectAreaWidth) / fx);
      if (fy > 0.001) h = static_cast<int32_t>(std::trunc(d->objectAreaHeight) / fy);
    }
  }
  // A size that rounds down to 0 is raised to 1, because 0 would make DrawBitmapScaled draw the
  // raster unscaled.
  return DrawBitmapScaled(d, b, static_cast<int32_t>((x + r->outputX) / d->xFactor),
                          static_cast<int32_t>((y + r->outputY) / d->yFactor), w ? w : 1, h ? h : 1, 0, 0, mode, 0);
}

namespace {

// Rectangles as half-open edges: [left, right) x [top, bottom).
struct Edges {
  int64_t left, top, right, bottom;
};

// Maps a rectangle of an image of w x h to where it lands once the image is
// turned clockwise by quarter turns (0 to 3), and back by (4 - quarters).
Edges TurnEdges(const Edges& e, int64_t w, int64_t h, int quarters) {
  // Here w and h are the size before the turn. In an image of 100 by 50, a quarter turn takes the
  // corner (0, 0, 10, 20) to (30, 0, 50, 10), the top right of the turned 50 by 100.
  switch (quarters & 3) {
    case 1: return {h - e.bottom, e.left, h - e.top, e.right};
    case 2: return {w - e.right, h - e.bottom, w - e.left, h - e.top};
    case 3: return {e.top, w - e.right, e.bottom, w - e.left};
    default: return e;
  }
}

// A few bytes of cells can describe an image many times the page: only the
// part on the raster page is kept for converting, stretching and turning.
// (x, y, width, height) is the image stretched and unturned; its turned
// extent sits at (x, y). 0 when nothing shows.
int CutToShownPart(BITMAPHANDLE* page, BITMAPHANDLE* b, int quarters, int32_t* x, int32_t* y, int32_t* width,
                   int32_t* height) {
  const int64_t w0 = *width, h0 = *height;
  const int64_t tw = quarters & 1 ? h0 : w0, th = quarters & 1 ? w0 : h0;
  // The page's part of the turned extent, in the extent's own pixels.
  const Edges shown{std::max<int64_t>(-int64_t{*x}, 0), std::max<int64_t>(-int64_t{*y}, 0),
                    std::min<int64_t>(page->Width - int64_t{*x}, tw), std::min<int64_t>(page->Height - int64_t{*y}, th)};
  if (shown.right <= shown.left || shown.bottom <= shown.top) return 0;
  // Cutting is done only when the stretched image has more than four times the area that shows.
  if (static_cast<double>(w0) * h0 <= 4.0 * static_cast<double>(shown.right - shown.left) * (shown.bottom - shown.top))
    return 1;
  // Whole source pixels, in integers: the cut keeps the pixels the visible
  // part samples, one more each side when stretched (the neighbours it
  // blends), and places the part where the whole image puts it.
  const Edges v = TurnEdges(shown, tw, th, 4 - quarters);
  // One axis as an example: 500 pixels stretched to 2000, drawn at x = -300 on a page 1000 wide,
  // show 300 to 1300. That samples pixels 75 to 325, kept as 74 to 326 with the margin. They cover
  // 296 to 1304, so the part is drawn 1008 wide at x = -4.
  const int64_t bw = b->Width, bh = b->Height;
  const int64_t mx = bw < w0, my = bh < h0;
  auto ceilDiv = [](int64_t a, int64_t n) { return (a + n - 1) / n; };
  const int64_t x0 = std::max<int64_t>(0, v.left * bw / w0 - mx);
  const int64_t y0 = std::max<int64_t>(0, v.top * bh / h0 - my);
  const int64_t x1 = std::min<int64_t>(bw, ceilDiv(v.right * bw, w0) + mx);
  const int64_t y1 = std::min<int64_t>(bh, ceilDiv(v.bottom * bh, h0) + my);
  if (x1 <= x0 || y1 <= y0) return 1;
  int status = V_TrimBitmap(b, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                            static_cast<int32_t>(y1 - y0));
  // A 0 from the trim is turned into an error, because 0 from this method tells the caller that
  // nothing shows.
  if (status <= 0) return status < 0 ? status : VK_ERR_INVALID_PARAMETER;
  Edges kept{x0 * w0 / bw, y0 * h0 / bh, x1 == bw ? w0 : ceilDiv(x1 * w0, bw), y1 == bh ? h0 : ceilDiv(y1 * h0, bh)};
  kept.right = std::max(kept.right, kept.left + 1);
  kept.bottom = std::max(kept.bottom, kept.top + 1);
  const Edges placed = TurnEdges(kept, w0, h0, quarters);
  *x = static_cast<int32_t>(*x + placed.left);
  *y = static_cast<int32_t>(*y + placed.top);
  *width = static_cast<int32_t>(kept.right - kept.left);
  *height = static_cast<int32_t>(kept.bottom - kept.top);
  return 1;
}

}  // namespace

// Converts, resizes and turns the bitmap in place, then draws it. It uses the bitmap up: past the
// first check each path frees the pixels, on failure too, while the handle structure stays with
// its owner.
int DrawBitmapScaled(AfpDocument* d, BITMAPHANDLE* b, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t rotation, int32_t swap, int32_t transparent, int32_t overlay) {
  if (!HasPixels(b)) return 1;
  int status = 1;
  // Page rasters are bounded; so is what one image may be stretched to.
  if (static_cast<double>(width) * height > kAfpMaxPagePixels || width < 0 || height < 0) status = kAfpMalformed;
  BITMAPHANDLE* page = d->pageBitmap;
  vkdrw::Engine* engine = d->engine;
  // Brings any angle into 0 to 35999, negative ones included: -9000 becomes 27000, three quarter
  // turns.
  const int32_t turn = ((rotation % 36000) + 36000) % 36000;
  // The cut handles quarter turns and stated sizes only; other images go on whole. It has to come
  // first, so that the steps below work on the smaller bitmap.
  if (status == 1 && turn % 9000 == 0 && !overlay && width > 0 && height > 0 && HasPixels(page) && engine &&
      engine->GetEngineKind() != vkdrw::EngineKindDocCore) {
    status = CutToShownPart(page, b, turn / 9000, &x, &y, &width, &height);
    if (status == 0) {
      V_FreeBitmap(b);
      return 1;
    }
  }
  // Done before resizing, so that on a page of greater depth a 1-bit image can blend into shades
  // between its two colours.
  if (status == 1 && page && page->BitsPerPixel != b->BitsPerPixel) {
    status = V_ColorResBitmap(b, b, sizeof(BITMAPHANDLE), page->BitsPerPixel, VK_CRF_BYTEORDERBGR, nullptr, nullptr, 0);
    if (status > 0) status = 1;
  }
  if (status == 1 && width > 0 && height > 0 && (width != b->Width || height != b->Height)) {
    status = V_SizeBitmap(b, width, height, VK_SIZE_RESAMPLE);
    if (status > 0) status = 1;
  }
  // Follows the resize because width and height describe the unturned image. Corners that a
  // slanted turn leaves uncovered are filled with white.
  if (status == 1 && rotation != 0) {
    status = V_RotateBitmap(b, rotation, VK_ROTATE_RESAMPLE, 0xFFFFFF);
    if (status > 0) status = 1;
  }
  // A turned image covers its own turned extent.
  const int32_t w = b->Width, h = b->Height;
  if (status == 1 && engine) {
    const vkdrw::RectD dest{static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                            static_cast<double>(h)};
    const vkdrw::RectD source{0, 0, static_cast<double>(w), static_cast<double>(h)};
    if (engine->GetEngineKind() == vkdrw::EngineKindDocCore) {
      status = engine->DrawImage(b, &dest, &source, transparent || overlay ? -1.0 : 1.0);
    } else {
      // The combine and the engine read each bitmap's channel order: the
      // swap brings the image to the page's order (the same colours, and
      // the combine's byte path); exchanging red and blue in place would
      // turn a red image blue.
      if (swap && !overlay && page && b->BitsPerPixel == page->BitsPerPixel && b->BitsPerPixel >= 24 &&
          b->Order != page->Order) {
        status = V_SwapColors(b, 2);
        if (status > 0) status = 1;
        b->Order = page->Order;
      }
      // The raster engine draws straight into the page, so the page's
      // pixels under the image are already what was drawn so far.
      if (status == 1 && HasPixels(page) && !overlay)
        V_CombineBitmap(b, 0, 0, w, h, page, x, y, VK_CB_MIN, 0);
      // Taking the minimum with the page has kept the darker value at each place, so white parts
      // of the image show what was drawn beneath them.
      if (status == 1 && d->engine)
        status = DrawObjs_DrawBitmapRect(d->engine, b, x, y, w, h, 0, 0, w, h);
    }
  }
  V_FreeBitmap(b);
  return status;
}
