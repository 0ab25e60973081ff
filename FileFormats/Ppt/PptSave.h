// The PPT writer: every fltSave call turns one page bitmap into a slide
// holding one picture over the whole slide. The first page makes a new
// presentation; later pages rebuild it with one slide more, after checking
// that this writer made it.
#ifndef VK_PPT_SAVE_H
#define VK_PPT_SAVE_H

#include <cstdint>

#include "vkfil.h"
#include "vkkrn_io.h"

class CfbFile;
class CfbStream;

extern const uint8_t kPptSaveEnvironment[304];
extern const uint8_t kPptSaveMainMaster[4412];

constexpr uint32_t kPptSaveBufferStep = 8224;
constexpr int32_t kPptSaveDpi = 96;
// The 16-bit client anchor holds slide sides up to this many master units.
constexpr int32_t kPptSaveMaxSlideUnits = 32767;
// One persist run holds 4095 ids: the document, the master and the slides.
constexpr uint32_t kPptSaveMaxSlides = 4093;

enum PptSaveStreamKind : int32_t { kPptSaveDocument = 0, kPptSaveCurrentUser = 1, kPptSavePictures = 2 };
enum PptSavePictureKind : int32_t { kPptPictureJpeg = 0, kPptPicturePng = 1, kPptPictureDib = 2 };

// One output stream, collected in memory and written out at the end.
struct PptSaveStream {
  int32_t buffered = 1;
  CfbStream* stream = nullptr;
  int64_t base = 0;       // old bytes that stay before the buffer ("Pictures" of an append)
  int64_t position = 0;   // relative to base
  uint32_t highWater = 0;
  uint32_t capacity = 0;
  int32_t kind = 0;
  uint8_t* buffer = nullptr;
};

struct PptSavePersist {
  uint32_t kind;
  uint32_t offset;
};

struct PptSaveContext {
  FilterSaveRecord* record = nullptr;
  PptSaveStream streams[3];
  CfbFile* file = nullptr;
  VKRHANDLE handle = VK_INVALID_RHANDLE;
  int32_t xResolution = kPptSaveDpi, yResolution = kPptSaveDpi;
  int32_t bitsPerPixel = 0;
  int32_t pictureKind = kPptPictureDib;
  // "PowerPoint Document" records as their file images.
  uint8_t documentHeader[8] = {};
  uint8_t documentAtom[48] = {};
  uint8_t drawingGroupHeader[8] = {};
  uint8_t dggHeader[8] = {};
  uint8_t fdgg[40] = {};
  uint8_t bstoreHeader[8] = {};
  uint8_t* fbse = nullptr;  // 44 bytes each
  uint32_t fbseCount = 0;
  uint8_t foptHeader[8] = {};
  uint8_t* foptProperties = nullptr;  // 6 bytes each
  uint32_t foptCount = 0;
  uint8_t splitMenu[24] = {};
  uint8_t masterListHeader[8] = {};
  uint8_t masterPersist[28] = {};
  uint8_t slideListHeader[8] = {};
  uint8_t* slideEntries = nullptr;  // 52 bytes each
  uint32_t slideEntryCount = 0;
  uint8_t endDocument[8] = {};
  uint8_t* slides = nullptr;  // 328 bytes each
  uint32_t slideCount = 0;
  PptSavePersist* persist = nullptr;
  uint32_t persistCount = 0;
  uint8_t userEdit[36] = {};
  uint8_t currentUser[64] = {};
  // An append: the presentation read back, whose pictures are copied over.
  CfbFile* oldFile = nullptr;
  VKRHANDLE oldHandle = VK_INVALID_RHANDLE;
  CfbStream* oldPictures = nullptr;
  // Where the compound file is made before it replaces the target.
  void* staging = nullptr;
};

int32_t PptSave_WriteNewFile(const char* fileName, PptSaveContext* c);
int32_t PptSave_AppendPage(const char* fileName, PptSaveContext* c);
void PptSave_Release(PptSaveContext* c);

int32_t PptSave_OpenStream(PptSaveContext* c, PptSaveStream* stream, int32_t kind, int32_t existing);
int32_t PptSaveStream_Write(PptSaveStream* stream, const void* bytes, int64_t n);
int32_t PptSave_WriteAt(PptSaveStream* stream);
void PptSave_NewGuid(uint8_t out[16]);

int32_t PptSave_InitLists(PptSaveContext* c);
int32_t PptSave_AddPersistEntry(PptSaveContext* c, uint32_t kind, uint32_t offset);
int32_t PptSave_InitDrawingGroup(PptSaveContext* c);
void PptSave_InitDocument(PptSaveContext* c, int32_t width, int32_t height);
int32_t PptSave_WritePicture(PptSaveContext* c);
int32_t PptSave_AddBlipEntry(PptSaveContext* c, uint32_t offset, uint8_t blipType, uint32_t size,
                             const uint8_t uid[16]);
int32_t PptSave_AddSlideEntry(PptSaveContext* c);
int32_t PptSave_AddSlide(PptSaveContext* c);
void PptSave_BuildSlideDrawing(uint8_t slide[328], uint32_t pictureIndex, int32_t width, int32_t height);
int32_t PptSave_WriteDocument(PptSaveContext* c);
int32_t PptSave_WriteMainMaster(PptSaveContext* c);
int32_t PptSave_WriteSlides(PptSaveContext* c);
int32_t PptSave_WriteEditRecords(PptSaveContext* c);
// Reads back a presentation this writer made (-9 for any other, before
// anything is written) and sets its records up again, one slide per
// picture, at its slide size.
int32_t PptSave_ReadBack(PptSaveContext* c);

// The slide size in master units for a page of width x height pixels at
// 96 per inch, kept within the client anchor's 16 bits.
void PptSave_SlideSize(int32_t width, int32_t height, int32_t* slideWidth, int32_t* slideHeight);

extern "C" VK_EXPORT int fltSave(FilterSaveRecord* record);

#endif
