// The records of the presentations the writer makes: the Document with its
// drawing group and blip store, the slide list, the slides, the persist
// directory and the two edit atoms.
#include <cstring>

#include "PptSave.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Bytes are stored low first and one at a time, so neither the host's byte order nor the alignment
// of the target matters. Bits above the low 16 are dropped.
void Put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v) {
  Put16(at, v & 0xFFFF);
  Put16(at + 2, v >> 16);
}

uint32_t Get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// The first word holds the version in its low 4 bits and the instance in the upper 12; length
// leaves out these 8 header bytes. Header(e, 2, 5, 0xF007, 36) gives 52 00 07 F0 24 00 00 00.
void Header(uint8_t* at, uint32_t ver, uint32_t instance, uint32_t type, uint32_t length) {
  Put16(at, (instance << 4) | ver);
  Put16(at + 2, type);
  Put32(at + 4, length);
}

struct Property {
  uint16_t id;
  uint32_t value;
};

// Simple OfficeArt properties, 6 bytes each.
void PutProperties(uint8_t* at, const Property* props, int count) {
  for (int i = 0; i < count; ++i) {
    Put16(at + 6 * i, props[i].id);
    Put32(at + 6 * i + 2, props[i].value);
  }
}

// Grows an owned array of fixed-size elements by one (zeroed).
uint8_t* GrowByOne(uint8_t** array, uint32_t count, size_t element) {
  // The count is left for the caller to raise after success. Growing may move the block, so
  // pointers from an earlier call must not be used afterwards.
  void* grown = V_LocalReallocInit(*array, count * element, (count + 1) * element, __LINE__, __FILE__);
  if (!grown) return nullptr;
  *array = static_cast<uint8_t*>(grown);
  return *array + count * element;
}

int32_t Write(PptSaveStream* s, const void* bytes, int64_t n) {
  return PptSaveStream_Write(s, bytes, n) == n ? VK_SUCCESS : VK_ERR_FILE_WRITE;
}

uint32_t Offset(const PptSaveStream& s) { return static_cast<uint32_t>(s.base + s.position); }

}  // namespace

void PptSave_SlideSize(int32_t width, int32_t height, int32_t* slideWidth, int32_t* slideHeight) {
  // 576 units over 96 pixels make 6 units per pixel: 800 x 600 becomes 4800 x 3600. A side of 96
  // pixels or fewer, zero and negative ones included, gets 576. The product is taken in 64 bits
  // because a large width times 576 would overflow 32.
  int64_t w = width > kPptSaveDpi ? static_cast<int64_t>(width) * 576 / kPptSaveDpi : 576;
  int64_t h = height > kPptSaveDpi ? static_cast<int64_t>(height) * 576 / kPptSaveDpi : 576;
  const int64_t larger = w > h ? w : h;
  if (larger > kPptSaveMaxSlideUnits) {
    // Kept in proportion: the picture still covers the whole slide.
    w = w * kPptSaveMaxSlideUnits / larger;
    // Both sides are divided by the same larger side, which was fixed before w changed. A page of
    // 10000 x 50 gives 60000 x 576 first and 32767 x 314 here.
    h = h * kPptSaveMaxSlideUnits / larger;
    // A very long, thin page can round its short side down to 0, which PptSave_ReadBack would
    // refuse as a slide size.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
  }
  *slideWidth = static_cast<int32_t>(w);
  *slideHeight = static_cast<int32_t>(h);
}

int32_t PptSave_InitLists(PptSaveContext* c) {
  // Each list starts with room for one element while its count stays 0. When one allocation fails,
  // the others remain in the context for its owner to release.
  c->persist = static_cast<PptSavePersist*>(V_LocalAllocInit(1, sizeof(PptSavePersist), __LINE__, __FILE__));
  c->slideEntries = static_cast<uint8_t*>(V_LocalAllocInit(1, 52, __LINE__, __FILE__));
  c->slides = static_cast<uint8_t*>(V_LocalAllocInit(1, 328, __LINE__, __FILE__));
  return c->persist && c->slideEntries && c->slides ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Returns the new count, so callers test for a negative value and not for VK_SUCCESS. The
// directory run starts at id 1, so the place in the list is the persist id: the document must come
// first, the master second and slide k at k + 3.
int32_t PptSave_AddPersistEntry(PptSaveContext* c, uint32_t kind, uint32_t offset) {
  void* grown = V_LocalReallocInit(c->persist, c->persistCount * sizeof(PptSavePersist),
                                   (c->persistCount + 1) * sizeof(PptSavePersist), __LINE__, __FILE__);
  if (!grown) return VK_ERR_NO_MEMORY;
  c->persist = static_cast<PptSavePersist*>(grown);
  c->persist[c->persistCount] = {kind, offset};
  return static_cast<int32_t>(++c->persistCount);
}

void PptSave_InitDocument(PptSaveContext* c, int32_t width, int32_t height) {
  Header(c->documentHeader, 0xF, 0, 1000, 0);
  uint8_t* a = c->documentAtom;
  Header(a, 1, 0, 1001, 40);
  // PptSave_AddSlide reads the size back from these two fields, so this method has to run before
  // the first slide is added. The next pair holds the same sides swapped.
  Put32(a + 8, static_cast<uint32_t>(width));
  Put32(a + 12, static_cast<uint32_t>(height));
  Put32(a + 16, static_cast<uint32_t>(height));
  Put32(a + 20, static_cast<uint32_t>(width));
  Put32(a + 24, 5);
  Put32(a + 28, 10);
  Put16(a + 40, 1);
  a[47] = 1;
  Header(c->masterListHeader, 0xF, 1, 4080, 28);
  uint8_t* m = c->masterPersist;
  Header(m, 0, 0, 1011, 20);
  // This is the master's persist id, matching the second entry of the directory. The value at m +
  // 20 is the master's own id, which every slide repeats at s + 28.
  Put32(m + 8, 2);
  Put32(m + 20, 0x80000000u);
  Header(c->slideListHeader, 0xF, 0, 4080, 0);
  Header(c->endDocument, 0, 0, 1002, 0);
}

int32_t PptSave_InitDrawingGroup(PptSaveContext* c) {
  // Lengths without any picture: 40 for the fdgg, 8 for the blip store header, 56 for the
  // properties and 24 for the split menu make 128, and the inner header brings it to 136.
  Header(c->drawingGroupHeader, 0xF, 0, 1035, 136);
  Header(c->dggHeader, 0xF, 0, 0xF000, 128);
  uint8_t* f = c->fdgg;
  Header(f, 0, 0, 0xF006, 32);
  Put32(f + 8, 0x805);
  Put32(f + 12, 3);
  Put32(f + 16, 7);
  Put32(f + 20, 1);
  Put32(f + 24, 1);
  Put32(f + 28, 7);
  Put32(f + 32, 2);
  Put32(f + 36, 5);
  Header(c->bstoreHeader, 0xF, 1, 0xF001, 0);
  static const Property kProps[8] = {{0x0181, 0x08000004}, {0x0183, 0x08000000}, {0x4186, 0},
                                     {0x01BF, 0x00100010}, {0x01C0, 0x08000001}, {0x41C5, 0},
                                     {0x01FF, 0x00080008}, {0x0201, 0x08000002}};
  // The instance repeats the number of properties, and PptSave_ReadBack compares it with the
  // length divided by 6. A change to kProps must change both, as well as foptCount and the
  // container lengths.
  Header(c->foptHeader, 3, 8, 0xF00B, 48);
  c->foptProperties = static_cast<uint8_t*>(V_LocalAllocInit(8, 6, __LINE__, __FILE__));
  if (!c->foptProperties) return VK_ERR_NO_MEMORY;
  PutProperties(c->foptProperties, kProps, 8);
  c->foptCount = 8;
  uint8_t* s = c->splitMenu;
  Header(s, 0, 4, 0xF11E, 16);
  Put32(s + 8, 0x08000004);
  Put32(s + 12, 0x08000001);
  Put32(s + 16, 0x08000002);
  Put32(s + 20, 0x100000F7);
  c->fbse = static_cast<uint8_t*>(V_LocalAllocInit(1, 44, __LINE__, __FILE__));
  return c->fbse ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Here size counts the blip record with its 8-byte header, and offset is its place in "Pictures".
// Entries must be added in the order of the pictures, since slides refer to them by position.
int32_t PptSave_AddBlipEntry(PptSaveContext* c, uint32_t offset, uint8_t blipType, uint32_t size,
                             const uint8_t uid[16]) {
  uint8_t* e = GrowByOne(&c->fbse, c->fbseCount, 44);
  if (!e) return VK_ERR_NO_MEMORY;
  ++c->fbseCount;
  Header(e, 2, blipType, 0xF007, 36);
  e[8] = e[9] = blipType;
  std::memcpy(e + 10, uid, 16);
  Put16(e + 26, 0x00FF);
  Put32(e + 28, size);
  Put32(e + 32, 1);
  Put32(e + 36, offset);
  // The entry lies inside three nested containers, so each of them grows by 44. After two pictures
  // the lengths are 88, 216 and 224.
  for (uint8_t* h : {c->bstoreHeader, c->dggHeader, c->drawingGroupHeader}) Put32(h + 4, Get32(h + 4) + 44);
  // The first cluster's current shape id follows the saved count.
  uint8_t* f = c->fdgg;
  // The old count is copied before it is raised. The first picture turns 7, 7 into a count of 8
  // and a current id of 7; the second makes them 9 and 8.
  Put32(f + 28, Get32(f + 16));
  Put32(f + 16, Get32(f + 16) + 1);
  Put32(f + 20, Get32(f + 20) + 1);
  return VK_SUCCESS;
}

int32_t PptSave_AddSlideEntry(PptSaveContext* c) {
  const uint32_t k = c->slideEntryCount;
  uint8_t* e = GrowByOne(&c->slideEntries, k, 52);
  if (!e) return VK_ERR_NO_MEMORY;
  ++c->slideEntryCount;
  Header(e, 0, 0, 1011, 20);
  // Persist ids 1 and 2 belong to the document and the master, so slide 0 gets 3. Slide ids are a
  // separate series from 256, whose last value goes into the user edit.
  Put32(e + 8, k + 3);
  Put32(e + 12, 4);
  Put32(e + 16, 2);
  Put32(e + 20, k + 256);
  Header(e + 28, 0, 0, 3999, 4);
  Put32(e + 36, 6);
  Header(e + 40, 0, 1, 3999, 4);
  Put32(e + 48, 5);
  return VK_SUCCESS;
}

// The offsets are fixed, and each container length is the sum of its children: 32 for the slide
// atom, 248 for the drawing and 40 for the scheme make 320. The initial memset supplies the fields
// that are not set.
void PptSave_BuildSlideDrawing(uint8_t* s, uint32_t p, int32_t width, int32_t height) {
  std::memset(s, 0, 328);
  Header(s, 0xF, 0, 1006, 320);
  Header(s + 8, 2, 0, 1007, 24);
  s[20] = 15;
  s[21] = 16;
  Put32(s + 28, 0x80000000u);
  Put16(s + 36, 7);
  Header(s + 40, 0xF, 0, 1036, 240);
  Header(s + 48, 0xF, 0, 0xF002, 232);
  Header(s + 56, 0, 2, 0xF008, 8);
  Put32(s + 64, 2);
  Put32(s + 68, 0x804);
  Header(s + 72, 0xF, 0, 0xF003, 128);
  Header(s + 80, 0xF, 0, 0xF004, 40);
  Header(s + 88, 1, 0, 0xF009, 16);
  Header(s + 112, 2, 0, 0xF00A, 8);
  Put32(s + 120, 0x800);
  Put32(s + 124, 5);
  Header(s + 128, 0xF, 0, 0xF004, 72);
  Header(s + 136, 2, 75, 0xF00A, 8);
  Put32(s + 144, 0x804);
  Put32(s + 148, 0xA00);
  Header(s + 152, 3, 4, 0xF00B, 32);
  // The picture by its blip index, named "LZW" in complex data.
  const Property picture[4] = {{0x007F, 0x00800080}, {0x4104, p}, {0xC105, 8}, {0x0106, 1}};
  // Four properties take 24 bytes, so the complex data starts at s + 184. Its 8 bytes are three
  // 16-bit letters and the terminator left by the memset.
  PutProperties(s + 160, picture, 4);
  Put16(s + 184, 'L');
  Put16(s + 186, 'Z');
  Put16(s + 188, 'W');
  Header(s + 192, 0, 0, 0xF010, 8);
  // The other two anchor words stay 0, so the picture spans from the slide's corner to its full
  // size.
  Put16(s + 204, static_cast<uint32_t>(width) & 0xFFFF);
  Put16(s + 206, static_cast<uint32_t>(height) & 0xFFFF);
  Header(s + 208, 0xF, 0, 0xF004, 72);
  Header(s + 216, 2, 1, 0xF00A, 8);
  Put32(s + 224, 0x801);
  Put32(s + 228, 0xC00);
  Header(s + 232, 3, 8, 0xF00B, 48);
  static const Property kBackground[8] = {{0x0181, 0x08000000}, {0x0183, 0x08000005}, {0x0193, 0x008B9F8E},
                                          {0x0194, 0x0068BDDE}, {0x01BF, 0x00120012}, {0x01FF, 0x00080000},
                                          {0x0304, 9},          {0x033F, 0x00010001}};
  PutProperties(s + 240, kBackground, 8);
  Header(s + 288, 0, 1, 2032, 32);
  static const uint8_t kScheme[32] = {0xFF, 0xFF, 0xFF, 0, 0,    0,    0,    0, 0x80, 0x80, 0x80,
                                      0,    0,    0,    0, 0,    0xBB, 0xE0, 0xE3, 0, 0x33, 0x33,
                                      0x99, 0,    0x00, 0x99, 0x99, 0, 0x99, 0xCC, 0x00, 0};
  std::memcpy(s + 296, kScheme, 32);
}

int32_t PptSave_AddSlide(PptSaveContext* c) {
  uint8_t* s = GrowByOne(&c->slides, c->slideCount, 328);
  if (!s) return VK_ERR_NO_MEMORY;
  const int32_t width = static_cast<int32_t>(Get32(c->documentAtom + 8));
  const int32_t height = static_cast<int32_t>(Get32(c->documentAtom + 12));
  // Blip indexes start at 1, so slide k shows blip entry k + 1. Entries and slides therefore have
  // to be added in step.
  PptSave_BuildSlideDrawing(s, c->slideCount + 1, width, height);
  ++c->slideCount;
  return VK_SUCCESS;
}

int32_t PptSave_WriteDocument(PptSaveContext* c) {
  PptSaveStream* s = &c->streams[kPptSaveDocument];
  Put32(c->dggHeader + 4, Get32(c->drawingGroupHeader + 4) - 8);
  Put32(c->slideListHeader + 4, 52 * c->slideEntryCount);
  Put32(c->foptHeader + 4, 6 * c->foptCount);
  s->position = 0;
  const struct {
    const void* bytes;
    int64_t n;
  } parts[] = {{c->documentHeader, 8},
               {c->documentAtom, 48},
               {kPptSaveEnvironment, sizeof kPptSaveEnvironment},
               {c->drawingGroupHeader, 8},
               {c->dggHeader, 8},
               {c->fdgg, 40},
               {c->bstoreHeader, 8},
               {c->fbse, 44 * static_cast<int64_t>(c->fbseCount)},
               {c->foptHeader, 8},
               {c->foptProperties, 6 * static_cast<int64_t>(c->foptCount)},
               {c->splitMenu, 24},
               {c->masterListHeader, 8},
               {c->masterPersist, 28},
               {c->slideListHeader, 8},
               {c->slideEntries, 52 * static_cast<int64_t>(c->slideEntryCount)},
               {c->endDocument, 8}};
  for (const auto& part : parts) {
    if (part.n == 0) continue;
    const int32_t status = Write(s, part.bytes, part.n);
    if (status != VK_SUCCESS) return status;
  }
  // The parts must be all the stream holds at this point, as its high-water mark serves as the
  // document's end. With one picture and one slide that is 652, giving a length of 644.
  const uint32_t end = s->highWater;
  Put32(c->documentHeader + 4, end - 8);
  // The header went out first with an unfinished length, so it is written again over itself. The
  // position then returns to the end, or the master would overwrite the document.
  s->position = 0;
  const int32_t status = Write(s, c->documentHeader, 8);
  s->position = end;
  return status;
}

int32_t PptSave_WriteMainMaster(PptSaveContext* c) {
  PptSaveStream* s = &c->streams[kPptSaveDocument];
  // The offset is taken before the write, while the position still marks the record's start.
  const int32_t added = PptSave_AddPersistEntry(c, 2, Offset(*s));
  if (added < 0) return added;
  return Write(s, kPptSaveMainMaster, sizeof kPptSaveMainMaster);
}

int32_t PptSave_WriteSlides(PptSaveContext* c) {
  PptSaveStream* s = &c->streams[kPptSaveDocument];
  for (uint32_t k = 0; k < c->slideCount; ++k) {
    const int32_t added = PptSave_AddPersistEntry(c, k + 3, Offset(*s));
    if (added < 0) return added;
    const int32_t status = Write(s, c->slides + 328 * static_cast<size_t>(k), 328);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int32_t PptSave_WriteEditRecords(PptSaveContext* c) {
  PptSaveStream* s = &c->streams[kPptSaveDocument];
  const uint32_t m = c->persistCount;
  const uint32_t directory = Offset(*s);
  uint8_t head[12];
  Header(head, 0, 0, 6002, 4 + 4 * m);
  // The low 20 bits hold the first id, 1, and the upper 12 the number of entries, which limits a
  // run to 4095. One slide gives m = 3 and the word 0x00300001.
  Put32(head + 8, 1u | (m << 20));
  int32_t status = Write(s, head, 12);
  for (uint32_t i = 0; i < m && status == VK_SUCCESS; ++i) {
    uint8_t offset[4];
    Put32(offset, c->persist[i].offset);
    status = Write(s, offset, 4);
  }
  if (status != VK_SUCCESS) return status;
  const uint32_t edit = Offset(*s);
  uint8_t* u = c->userEdit;
  std::memset(u, 0, 36);
  Header(u, 0, 0, 4085, 28);
  Put32(u + 8, c->slideCount + 255);
  Put16(u + 12, 0x1FE9);
  u[15] = 3;
  Put32(u + 20, directory);
  Put32(u + 24, 1);
  // The seed lies one above the highest persist id in use.
  Put32(u + 28, m + 1);
  Put16(u + 32, 1);
  if ((status = Write(s, u, 36)) != VK_SUCCESS) return status;
  uint8_t* cu = c->currentUser;
  std::memset(cu, 0, 64);
  Header(cu, 0, 0, 4086, 56);
  Put32(cu + 8, 20);
  Put32(cu + 12, 0xE391C05Fu);
  Put32(cu + 16, edit);
  Put16(cu + 20, 32);
  Put16(cu + 22, 0x03F4);
  cu[24] = 3;
  static const char kUser[] = "Vork Technologies, Inc";
  // The name is copied without its terminator; the memset leaves the rest of the 32-byte field
  // zero.
  std::memcpy(cu + 28, kUser, sizeof kUser - 1);
  Put32(cu + 60, 8);
  PptSaveStream* user = &c->streams[kPptSaveCurrentUser];
  user->position = 0;
  return Write(user, cu, 64);
}
