// Writing drawings as vector dumps: every record as chunks, every pointer as
// a block chunk followed by the chunks of its block.
#include <cstddef>
#include <vector>

#include "VecDump.h"
#include "VecExtended.h"
#include "VecKindOps.h"
#include "vkfil.h"
#include "vkregion.h"

namespace {

void Write(VecDumpStream* s, const void* data, uint32_t length) {
  if (length) V_RedirectedWrite(s->handle, data, static_cast<int32_t>(length));
}

// Modes 1, 2 and 3 work as a set: 1 writes the array header and announces the storage, the caller
// then writes one record per slot in use, with mode 2 for an empty one, and 3 fills the unused
// tail. Together they must come to exactly the announced size, or the reader takes later chunks
// for slot data. Mode 0 does it all in one go, with the storage copied raw.
int ArrayPart(VecDumpStream* s, const VecArray* a, int mode) {
  if (!a) return VK_ERR_INVALID_PARAMETER;
  const uint32_t elem = a->uElementSize;
  switch (mode) {
    case 0:
    case 1: {
      // Stops short of the pointer; the block chunk that follows takes its 8 bytes, and the reader
      // puts the address of its own block there.
      VecDumpBytes(s, a, offsetof(VecArray, pStorage));
      const uint64_t n = a->nCapacity > 0 ? uint64_t(a->nCapacity) * elem : 0;
      // Chunk lengths are 32 bits wide, so a larger table cannot be announced.
      if (n > 0xFFFFFFFFull) return VK_ERR_INVALID_PARAMETER;
      VecDumpBlock(s, a->pStorage ? static_cast<uint32_t>(n) : 0);
      if (mode == 0 && n > 0 && a->pStorage) VecDumpBytes(s, a->pStorage, static_cast<uint32_t>(n));
      return VK_SUCCESS;
    }
    case 2:
    case 3: {
      // An empty slot is the array's marker in the first four bytes and zeros after it, so what a
      // removed entry left behind is not written.
      std::vector<uint8_t> empty(elem, 0);
      if (elem >= 4) std::memcpy(empty.data(), &a->uEmptyMarker, 4);
      // With a capacity of 10 and 7 slots in use, mode 3 writes 3 empty slots.
      const int32_t count = mode == 2 ? 1 : a->nCapacity - a->nSlotsInUse;
      for (int32_t i = 0; i < count; i++) VecDumpBytes(s, empty.data(), elem);
      return VK_SUCCESS;
    }
    default: return VK_SUCCESS;
  }
}

void DumpText(VecDumpStream* s, const char* text) {
  // The length counts the terminator, so an empty string is a block of 1 byte and only a null
  // pointer gives 0.
  const uint32_t n = text ? static_cast<uint32_t>(std::strlen(text)) + 1 : 0;
  VecDumpBlock(s, n);
  if (n) VecDumpBytes(s, text, n);
}

// Follows the field order of VecExtendedData, because the reader fills the structure front to
// back. The contents of a block come right after its announcement, before the next field.
void DumpExtended(VecDumpStream* s, const VecExtendedData* x) {
  VecDumpBlock(s, x ? sizeof(VecExtendedData) : 0);
  if (!x) return;
  DumpText(s, x->description);
  DumpText(s, x->tooltip);
  for (const VecObject* h : {x->tooltipText, x->tooltipFrame}) {
    VecDumpBlock(s, h ? sizeof(VecObject) : 0);
    if (h) VecDumpBytes(s, h, sizeof(VecObject));
  }
  const uint32_t links = x->hyperlinks ? x->hyperlinkCount * uint32_t(sizeof(VecHyperlink)) : 0;
  VecDumpBlock(s, links);
  if (links) VecDumpBytes(s, x->hyperlinks, links);
  VecDumpBytes(s, &x->hyperlinkCount, sizeof(VecExtendedData) - offsetof(VecExtendedData, hyperlinkCount));
}

// The kind is checked before it selects the operations and before any byte of the record goes out.
// DumpSave has to write the body up to the end of the slot.
int DumpObject(VecDumpStream* s, const VecStoredObject* rec) {
  if (!VecKindValid(rec->header.kind)) return VK_ERR_VEC_BAD_KIND;
  VecDumpBytes(s, rec, offsetof(VecStoredObject, extended));
  DumpExtended(s, static_cast<const VecExtendedData*>(rec->extended));
  return VecKindOpsFor(rec->header.kind).DumpSave(s, rec);
}

int DumpContainer(VecDumpStream* s, const VecContainer* c) {
  VecDumpBytes(s, c, offsetof(VecContainer, objects));
  int r = ArrayPart(s, &c->objects, 1);
  if (r != VK_SUCCESS) return r;
  for (int32_t j = 0; j < c->objects.nSlotsInUse; j++) {
    auto* rec = VecLiveAt<VecStoredObject>(c->objects, j);
    // A removed object still takes up its slot, so later ones keep their index; the reader rejects
    // an object whose header.slot differs from its position.
    r = rec ? DumpObject(s, rec) : ArrayPart(s, &c->objects, 2);
    if (r != VK_SUCCESS) return r;
  }
  return ArrayPart(s, &c->objects, 3);
}

int DumpContainers(VecDumpStream* s, const VecArray& table) {
  int r = ArrayPart(s, &table, 1);
  if (r != VK_SUCCESS) return r;
  for (int32_t i = 0; i < table.nSlotsInUse; i++) {
    auto* c = VecLiveAt<VecContainer>(table, i);
    r = c ? DumpContainer(s, c) : ArrayPart(s, &table, 2);
    if (r != VK_SUCCESS) return r;
  }
  return ArrayPart(s, &table, 3);
}

int DumpRecord(VecDumpStream* s, VecDrawing* d) {
  void* cache = d->pBrushCache;
  // Cleared only while the raw bytes are copied, so that no run-time address gets into the dump,
  // and put back at once.
  d->pBrushCache = nullptr;
  VecDumpBytes(s, d, offsetof(VecDrawing, attribs));
  d->pBrushCache = cache;
  VecDumpBytes(s, &d->attribs, offsetof(VecAttribStore, vertices));
  const VecArray* tables[] = {&d->attribs.vertices, &d->attribs.pens, &d->attribs.brushes, &d->attribs.fonts,
                              &d->attribs.bitmaps};
  for (const VecArray* t : tables) {
    int r = ArrayPart(s, t, 0);
    if (r != VK_SUCCESS) return r;
  }
  VecDumpBytes(s, &d->stateFlags, 4);
  int r = DumpContainers(s, d->layers);
  if (r == VK_SUCCESS) r = DumpContainers(s, d->groups);
  if (r == VK_SUCCESS) r = ArrayPart(s, &d->pending, 0);
  if (r != VK_SUCCESS) return r;
  const uint32_t zero = 0;
  // Closes the image with null pointers and a zero: 2 * 8 + 4 + 4 * 8 = 52 bytes once loaded.
  VecDumpBlock(s, 0);
  VecDumpBlock(s, 0);
  VecDumpBytes(s, &zero, 4);
  for (int i = 0; i < 4; i++) VecDumpBlock(s, 0);
  return VK_SUCCESS;
}

// Written without chunk tags, as ReadPalette expects; the count is either 0 or 256.
void WritePalette(VecDumpStream* s, void* palette) {
  uint32_t count = 0;
  VK_RGBQUAD entries[256];
  if (palette && V_GetPaletteEntries(static_cast<HVKPALETTE>(palette), 0, 256, entries) > 0) count = 256;
  Write(s, &count, 4);
  if (!count) return;
  // Stored as red, green, blue, flags.
  uint8_t bytes[256 * 4];
  for (int i = 0; i < 256; i++) {
    bytes[4 * i] = entries[i].rgbRed;
    bytes[4 * i + 1] = entries[i].rgbGreen;
    bytes[4 * i + 2] = entries[i].rgbBlue;
    bytes[4 * i + 3] = 0;
  }
  Write(s, bytes, sizeof(bytes));
}

// No entry count is stored. The reader walks the same live bitmaps, then the same brushes of kind
// 1, so both loops must keep their order and conditions in step with ReadRasterSection.
int RasterSection(VecDumpStream* s, VecDrawing* d) {
  const uint32_t mark = 0xFFFFFFFFu;
  for (int32_t i = 0; i < d->attribs.bitmaps.nSlotsInUse; i++) {
    auto* e = VecLiveAt<VecBitmapEntry>(d->attribs.bitmaps, i);
    if (!e) continue;
    Write(s, &mark, 4);
    int r = V_VecDumpSaveRaster(s->handle, &e->bitmap.bitmap);
    if (r != VK_SUCCESS) return r;
  }
  for (int32_t i = 0; i < d->attribs.brushes.nSlotsInUse; i++) {
    auto* e = VecLiveAt<VecBrushEntry>(d->attribs.brushes, i);
    if (!e || e->brush.kind != 1) continue;
    const uint32_t slot = static_cast<uint32_t>(i);
    Write(s, &slot, 4);
    int r = V_VecDumpSaveRaster(s->handle, &e->brush.u.bitmap);
    if (r != VK_SUCCESS) return r;
  }
  return VK_SUCCESS;
}

}  // namespace

int VecDumpBytes(VecDumpStream* s, const void* data, uint32_t length) {
  const uint8_t tag = 0x33;
  Write(s, &tag, 1);
  Write(s, &length, 4);
  Write(s, data, length);
  return VK_SUCCESS;
}

// Only announces a block. Chunks filling exactly `length` bytes must follow, where a nested
// pointer counts as 8; a length of 0 loads as a null pointer and has none.
int VecDumpBlock(VecDumpStream* s, uint32_t length) {
  const uint8_t tag = 0x55;
  Write(s, &tag, 1);
  Write(s, &length, 4);
  return VK_SUCCESS;
}

// `endOffset` counts from the start of the stored object, not of its body.
int VecDumpPadObject(VecDumpStream* s, uint32_t endOffset) {
  if (endOffset >= kObjectSlotSize) return VK_SUCCESS;
  uint8_t zeros[kObjectSlotSize] = {};
  return VecDumpBytes(s, zeros, kObjectSlotSize - endOffset);
}

// Suits bodies without pointers, since the bytes are copied as they are. `stream` is a
// VecDumpStream, not the file handle.
int VecDumpPlainBody(void* stream, const VecStoredObject* rec, uint32_t bytes) {
  auto* s = static_cast<VecDumpStream*>(stream);
  VecDumpBytes(s, rec->body, bytes);
  return VecDumpPadObject(s, offsetof(VecStoredObject, body) + bytes);
}

VK_API(int) V_VecDumpSave(intptr_t stream, uint32_t tag, uint32_t length, const void* data) {
  VecDumpStream s{stream};
  if (tag == 0x33) {
    if (length && !data) return VK_ERR_INVALID_PARAMETER;
    return VecDumpBytes(&s, data, length);
  }
  if (tag == 0x55) return VecDumpBlock(&s, length);
  return VK_ERR_INVALID_PARAMETER;
}

VK_API(int) V_VecArrayDumpSave(intptr_t stream, const VecArray* array, int mode) {
  VecDumpStream s{stream};
  return VecGuard([&]() -> int { return ArrayPart(&s, array, mode); });
}

VK_API(int) V_VecDumpSaveVector(intptr_t stream, VecDrawing* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecKindOpsInit();
    VecDumpStream s{stream};
    char signature[16] = "VECDUMP4";
    Write(&s, signature, 16);
    const uint32_t version = 4;
    Write(&s, &version, 4);
    WritePalette(&s, d->pPalette);
    int r = DumpRecord(&s, d);
    if (r != VK_SUCCESS) return r;
    return RasterSection(&s, d);
  });
}

VK_API(int) V_VecDumpSaveRaster(intptr_t stream, BITMAPHANDLE* bitmap) {
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecDumpStream s{stream};
    char signature[16] = "RASDUMP1";
    Write(&s, signature, 16);
    const uint32_t version = 1;
    Write(&s, &version, 4);
    void* memory = nullptr;
    uint64_t size = 0;
    int r = V_SaveBitmapMemoryA(&memory, bitmap, 3, 0, -5, &size);
    if (r != VK_SUCCESS) return r;
    const auto* bytes = static_cast<const uint8_t*>(WinGlobalLock(memory));
    // The size goes ahead of the data, which is why the bitmap is first saved to memory.
    Write(&s, &size, 8);
    for (uint64_t done = 0; bytes && done < size;) {
      // Pieces of at most 1 GiB: 2.5 GiB goes out as 1, 1 and 0.5.
      const uint64_t piece = std::min<uint64_t>(size - done, 0x40000000u);
      V_RedirectedWriteBig(s.handle, bytes + done, static_cast<int64_t>(piece));
      done += piece;
    }
    V_GlobalFree(memory);
    return VK_SUCCESS;
  });
}
