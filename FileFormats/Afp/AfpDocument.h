// The per-call state of the AFP plug-in: the document every reader and
// drawer works on, its resource and medium-map lists, the page index and
// the cache block that carries the index from fltInfo to later calls.
#ifndef VK_AFP_DOCUMENT_H
#define VK_AFP_DOCUMENT_H

#include <cstdint>

#include "vkbitmap_handle.h"
#include "vkfil.h"
#include "vkkrn_memory.h"

namespace vkdrw {
class Engine;
}

// Statuses of this plug-in beyond the kernel's own.
constexpr int kAfpShortRead = -7;
constexpr int kAfpNoFileName = -8;
constexpr int kAfpMalformed = -9;
constexpr int kAfpCannotOpen = -10;
constexpr int kAfpNotSupported = -16;
constexpr int kAfpPageNotFound = -74;

// Nested includes (page segments, overlays, medium maps) deeper than this
// are refused: a hostile stream could otherwise exhaust the stack.
constexpr int32_t kAfpMaxNesting = 16;
// Named resources and medium maps a stream may define: lookups are linear.
constexpr int32_t kAfpMaxNamedEntries = 8192;
// Fields read inside included resources and medium maps in one call: a page
// that includes one segment many times must not read without end.
constexpr int64_t kAfpMaxNestedFields = 1000000;
// Page rasters larger than this in either side or in area are refused.
constexpr double kAfpMaxPageSide = 65535.0;
constexpr double kAfpMaxPagePixels = 134217728.0;  // 2^27

struct StructuredFieldHeader {
  uint16_t length;  // introducer and data, without the X'5A'
  uint8_t classCode;
  uint16_t code;  // type byte high, category byte low
  uint8_t flags;
  uint16_t reserved;
  int64_t start;  // offset of the field, prefix included
  int32_t prefixLength;
  uint8_t extensionLength;

  int32_t DataLength() const { return static_cast<int32_t>(length) - 8 - extensionLength; }
  int64_t End() const { return start + prefixLength + length; }
};

struct AfpResource {
  char name[9];
  int64_t offset;
  AfpResource* next;
  int32_t loaded;
  int32_t hasImage;
  int32_t rasterMade;
  int32_t hasText;
  int32_t drawing;  // 1 while its body is being drawn: a nested include of it is refused
  BITMAPHANDLE* raster;  // an overlay's own 1-bit page, made at End Overlay
};

struct MediumMapEntry {
  char name[9];
  char overlayName[9];
  int64_t offset;
  int32_t processed;
  MediumMapEntry* next;
};

struct OverlayPlacement {
  AfpResource* resource;
  int32_t x;
  int32_t y;
  int32_t mode;
  OverlayPlacement* next;
};

struct AfpGeometry {
  int32_t unitBase;
  int32_t xUnits;
  int32_t yUnits;
  int32_t width;
  int32_t height;
  int32_t xSize;
  int32_t ySize;
};

struct AfpTextGeometry {
  int32_t unitBase;
  int32_t xUnits;
  int32_t yUnits;
  int32_t xSize;
  int32_t ySize;
};

// What the walk drew, for tests that read it back after the walk.
struct AfpDrawLog {
  static constexpr int kMax = 16;
  char names[kMax][9];
  int32_t x[kMax];
  int32_t y[kMax];
  int32_t count;            // resource rasters placed
  int32_t mediumMapBodies;  // medium-map bodies drawn
  int32_t overlayBodies;    // medium overlays drawn
};

// Document flag bits.
constexpr uint8_t kAfpScanAll = 1u << 0;
constexpr uint8_t kAfpDocumentSeen = 1u << 1;
constexpr uint8_t kAfpPageSeen = 1u << 2;
constexpr uint8_t kAfpPageSegmentSeen = 1u << 3;
constexpr uint8_t kAfpImImageSeen = 1u << 4;
constexpr uint8_t kAfpInResourceGroup = 1u << 5;

struct AfpDocument {
  VKRHANDLE file;
  BITMAPHANDLE* pageBitmap;
  vkdrw::Engine* engine;
  vkdrw::Engine* baseEngine;
  int32_t ownsEngine;
  char includedName[16];
  AfpGeometry pageGeometry;
  AfpTextGeometry textGeometry;
  AfpGeometry savedPageGeometry;
  AfpTextGeometry savedTextGeometry;
  StructuredFieldHeader header;
  AfpResource* resources;
  AfpResource* currentResource;
  MediumMapEntry* mediumMaps;
  MediumMapEntry* mediumMapsTail;
  int32_t validStream;
  uint8_t codePage[4];  // kind letter, number (big-endian), extra byte
  int32_t bitsPerPixel;
  int32_t colourOrder;
  int32_t viewPerspective;
  int32_t resolution;
  int32_t requestedPage;
  double xScale, yScale;
  double xFactor, yFactor;
  double imageXFactor, imageYFactor;
  double originX, originY;
  int32_t inResource;
  int32_t drawingMediumOverlay;
  int32_t overlayDefined;
  int32_t mediumMapSeen;
  int32_t scaleReady;
  int32_t currentPage;
  int32_t inPage;
  int32_t textObjectSeen;  // the page set-up ran for this page
  FileInfoByPathFunction hostFileInfo;
  LoadFileFunction hostLoadFile;
  LoadFromMemoryFunction hostLoadFromMemory;
  const FilterLoadRecord* loadRecord;
  uint8_t flags;
  int32_t pageCount;
  const char* fileName;
  OverlayPlacement* placements;
  OverlayPlacement* placementsTail;
  int32_t imageDocument;
  int32_t nesting;  // depth of included resources and medium maps
  int32_t resourceCount;
  int32_t mediumMapCount;
  int64_t nestedFields;
  int64_t fileSize;  // -1 until measured
  AfpDrawLog drawLog;
};

// Page starts: entry k is where drawing of page k+1 begins, -1 unknown.
struct AfpStartArray {
  int64_t* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t growths = 0;
  int32_t step = 1024;

  int Reserve(int32_t wanted);
  int Resize(int32_t wanted);  // new entries -1
  void Free();
};

struct AfpCacheHeader {
  uint32_t tag;
  uint32_t flags;
  uint32_t pages;
  uint32_t resources;
  uint32_t mediumMaps;
};
static_assert(sizeof(AfpCacheHeader) == 20, "cache block header");

// Index flag bits as the cache block keeps them.
constexpr uint32_t kAfpIndexComplete = 1u << 0;
constexpr uint32_t kAfpIndexDocumentSeen = 1u << 2;
constexpr uint32_t kAfpIndexPageSeen = 1u << 3;
constexpr uint32_t kAfpIndexPageSegmentSeen = 1u << 4;
constexpr uint32_t kAfpIndexImImageSeen = 1u << 5;
constexpr uint32_t kAfpIndexValidStream = 1u << 6;
constexpr uint32_t kAfpIndexImageDocument = 1u << 7;

constexpr uint32_t kAfpCacheTag = VK_TAG('A', 'F', 'P', '0');

struct AfpPageIndex {
  const uint8_t* cached;
  uint64_t cachedSize;
  AfpCacheHeader header;
  int32_t store;
  int32_t pages;  // pages whose start the index knows
  AfpStartArray starts;
};

// Document life.
void AfpDocument_Init(AfpDocument* document);
void SelectDefaultCodePage(AfpDocument* document);
void DefaultEbcdicTable(const uint8_t** table);
void EbcdicToAscii(uint8_t* buffer, int32_t length);
void CopyResourceName(const uint8_t* data, int32_t length, char name[9]);

// Structured-field reader.
int ReadStructuredFieldHeader(AfpDocument* document, StructuredFieldHeader* header);
int AfpReadExact(AfpDocument* document, void* buffer, int32_t count);
int64_t AfpTell(const AfpDocument* document);
int AfpSeek(AfpDocument* document, int64_t offset);
// Reads the current field's data (at most capacity bytes) into buffer.
int AfpReadFieldData(AfpDocument* document, uint8_t* buffer, int32_t capacity, int32_t* length);

// Page walk.
int IndexAndRenderPage(AfpDocument* document, AfpPageIndex* index);
int RenderPageSegmentStream(AfpDocument* document, int32_t measure);
int ComputeUnitScale(AfpDocument* document);
int ComputePageSize(AfpDocument* document, const FilterFileInfo* external);
void AfpFreeLists(AfpDocument* document);

// Cache block.
void AfpFindCacheBlock(const FilterDataSlot* slot, AfpPageIndex* index);
int AfpUseCacheBlock(AfpDocument* document, AfpPageIndex* index);
void StoreCacheBlock(AfpDocument* document, AfpPageIndex* index, FilterDataSlot* slot);
void AfpPageIndex_Free(AfpPageIndex* index);

// Page surface.
int CreateAfpPageBitmap(AfpDocument* document, const void* palette);
int CreateAfpPageEngines(AfpDocument* document);
void AfpDirectoryOfPath(char* path);
int PrepareExternalPageImage(AfpDocument* document, const char* fileName);
int QueryExternalFileInfo(AfpDocument* document, FilterFileInfo* external);
void ReleasePageDrawing(AfpDocument* document);
void ReleaseAfpPage(AfpDocument* document);

// Entry flows.
int Afp_GetInfo(FilterInfoRecord* record);
int Afp_LoadPage(FilterLoadRecord* record);

// Tests read a document back after its walk, before it is released.
using AfpWalkObserver = void (*)(const AfpDocument* document);
void Afp_SetWalkObserver(AfpWalkObserver observer);
void Afp_NotifyWalk(const AfpDocument* document);

#endif
