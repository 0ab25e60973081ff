// The per-call state of the AFP plug-in: the document every reader and
// drawer works on, its resource and medium-map lists, the page index and
// the cache block that carries the index from fltInfo to later calls.
#ifndef VK_AFP_DOCUMENT_H
#define VK_AFP_DOCUMENT_H

#include <cstdint>

#include "DrawText.h"
#include "vkbitmap_handle.h"
#include "vkfil.h"
#include "vkkrn_memory.h"

namespace vkdrw {
class Engine;
class Pen;
class Brush;
class GraphicsPath;
}

// Statuses of this plug-in beyond the kernel's own.
constexpr int kAfpShortRead = -7;
constexpr int kAfpNoFileName = -8;
constexpr int kAfpMalformed = -9;
constexpr int kAfpCannotOpen = -10;
constexpr int kAfpBadGraphics = -12;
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
// The bytes read inside included resources, over all includes of a call:
// this many times the file and a little more. Includes of includes
// multiply what a few bytes draw.
constexpr int64_t kAfpNestedBytesTimes = 32;
constexpr int64_t kAfpNestedBytesSlack = 256 * 1024;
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

  // Image objects, IM images and object containers.
  int32_t xResolution, yResolution;  // image points per inch
  int32_t imageColour;
  int32_t cellPlaced;  // IM: a cell position was read; IOCA: a segment is being gathered
  int32_t decoded;
  int32_t cellX, cellY;  // IOCA: cellX is the bilevel colour of the descriptor
  int32_t cellWidth, cellHeight;
  int32_t fillWidth, fillHeight;
  int32_t outputX, outputY;
  int32_t outputPlaced;
  int32_t replicate;
  int32_t imageXResolution, imageYResolution;  // units per 10 inches
  uint8_t* data;  // gathered segment, container or raster bytes
  int32_t dataLength, dataCapacity;
  BITMAPHANDLE* bitmap;  // the decoded or assembled image
  int32_t rotation;      // hundredths of a degree
  int32_t reading;       // 1 while Include Object reads its content
  int64_t cellWork;      // IM image: pixels its cells wrote so far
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

// One repeating group of Map Coded Font format 1, as read, then the link.
struct Mcf1Entry {
  uint8_t localId;
  uint8_t reserved1;
  uint8_t sectionId;
  uint8_t reserved2;
  char codedFontName[8];
  char codePageName[8];
  char characterSetName[8];
  uint8_t rotation[2];  // only in 30-byte groups
  Mcf1Entry* next;
};

// Coded-font kinds of Map Coded Font format 2.
constexpr uint16_t kAfpFontByGrid = 1;
constexpr uint16_t kAfpFontByNames = 2;
constexpr uint16_t kAfpFontByCodedFontName = 3;

struct CodedFontEntry {
  uint8_t localId;
  uint16_t kind;
  uint16_t fgid;
  uint16_t fgidCopy;
  uint16_t pointSize;
  uint16_t fontWidth;  // 1/1440 inch
  char codePageName[8];
  char characterSetName[8];
  char codedFontName[8];
  double verticalSize;
  double horizontalScale;
  uint8_t designFlags;
  CodedFontEntry* next;
};

struct DataResourceEntry {
  uint8_t localId;
  int32_t dataObjectFont;
  char resourceName[256];
  uint16_t cpgid;
  uint16_t verticalSize;
  uint16_t horizontalScale;
  DataResourceEntry* next;
};

// The GOCA object between Begin and End Graphics.
struct AfpGraphicsObject {
  int32_t unitBase;  // -1 until a descriptor was read
  int32_t xUnits, yUnits;
  int32_t windowLeft, windowTop, windowRight, windowBottom;
  uint8_t* segmentData;
  int32_t segmentLength;
  int32_t segmentCapacity;

  // Drawing state of the orders, kept from one Graphics Data field to the next.
  vkdrw::Engine* penEngine;
  vkdrw::Pen* pen;
  double lineWidth;         // graphics units
  uint8_t lineColour[4];    // alpha, red, green, blue
  int32_t lineStyle;        // engine dash style, -1 invisible
  int32_t penStale;
  vkdrw::Engine* brushEngine;
  vkdrw::Brush* brush;
  int32_t pattern;
  uint8_t fillColour[4];
  int32_t brushStale;
  double currentX, currentY;
  int32_t positionValid;
  vkdrw::Engine* pathEngine;
  vkdrw::GraphicsPath* path;
  uint8_t areaFlags;
  // Arc parameters (P, Q, R, S) of full arcs, and where the object area
  // lies on the page (its position's page units), when one was given.
  int32_t arcP, arcQ, arcR, arcS;
  int32_t areaX, areaY;
  int32_t areaPlaced;
};
// Releases the pen, brush and open path of the object through their engines.
void ReleaseGraphicsDrawing(AfpGraphicsObject* graphics);
// The drawing attributes every segment starts with: black, solid lines of
// width 1, solid fill, no arc parameters.
void ResetGraphicsAttributes(AfpGraphicsObject* graphics);

// The text state that control sequences keep from one text field to the
// next, and that a nested body saves and puts back whole.
struct AfpTextState {
  uint8_t codePage[4];  // kind letter, number (big-endian), extra byte
  int32_t fontReady;
  DrawFontDesc fontDesc;
  const char* faceName;
  int32_t inlineOrigin;
  int32_t baselineOrigin;
  int32_t inlinePosition;
  int32_t baselinePosition;
  uint16_t inlineMargin;
  double charAdjustment;
  uint16_t baselineIncrement;
  uint16_t textOrientation;
  int32_t inlineRotation;
  int32_t baselineRotation;
  uint32_t textColour;  // 0xAABBGGRR
  uint16_t suppressionId;
  int16_t baselineShift;
  int32_t underlineOn;
  int32_t overstrikeOn;
  int32_t suppressed;
  int64_t savedBaselinePosition;
  int64_t savedBaselineOrigin;
  int32_t doubleByteText;
};

struct AfpDocument : AfpTextState {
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
  int64_t nestedBytes;  // bytes of the fields read inside included resources
  int64_t fileSize;  // -1 until measured
  AfpDrawLog drawLog;

  // Text: the presentation-text buffers, the font maps and the raster
  // font selected (the rest of the text state is the AfpTextState).
  uint8_t* textData;
  int32_t textDataLength;
  uint8_t* runBuffer;  // kAfpRunBufferSize bytes
  int32_t controlOffset;
  Mcf1Entry* codedFonts;
  Mcf1Entry* codedFontsTail;
  CodedFontEntry* fontNames;
  CodedFontEntry* fontNamesTail;
  DataResourceEntry* dataResources;
  DataResourceEntry* dataResourcesTail;
  int32_t fontMapEntries;  // entries made in this call, bounded
  int32_t inheritedFontNames;  // leading fontNames copied from the includer
  AfpGraphicsObject* graphicsObject;
  void* rasterFont;

  // Images: the object area and the geometry kept across an image object.
  int32_t scaleToFit;
  double objectAreaWidth, objectAreaHeight;
  AfpGeometry savedImagePageGeometry;
  AfpTextGeometry savedImageTextGeometry;
  // Raster fonts loaded in this call (code pages, font character sets).
  struct RasterCodePage* codePages;
  struct RasterCodePage* codePagesTail;
  struct RasterCharacterSet* characterSets;
  struct RasterCharacterSet* characterSetsTail;
};

constexpr int32_t kAfpRunBufferSize = 1025;
constexpr int32_t kAfpMaxRun = 1024;
// Font-map entries one call may make: each group of a field makes one.
constexpr int32_t kAfpMaxFontMapEntries = 65536;
// Collected drawing orders of one graphics object.
constexpr int32_t kAfpMaxSegmentData = 64 * 1024 * 1024;

// Gathered image bytes of one object (segments, containers, raster data).
constexpr int32_t kAfpMaxImageData = 256 * 1024 * 1024;
// What the cells of one IM image may write: this many times the image, and
// a little more for images smaller than their cells.
constexpr int64_t kAfpMaxCellWorkTimes = 4;
constexpr int64_t kAfpCellWorkSlack = int64_t{1} << 22;

// Images, object containers and their placing.
int BeginImageObject(AfpDocument* document);
int BeginImImage(AfpDocument* document);
int ReadObjectAreaDescriptor(AfpDocument* document);
int ReadObjectAreaPosition(AfpDocument* document);
int ReadMapImageObject(AfpDocument* document);
int ReadImageDataDescriptor(AfpDocument* document);
int ReadImInputDescriptor(AfpDocument* document);
int ReadImOutputControl(AfpDocument* document);
int ReadImCellPosition(AfpDocument* document);
int AppendImageData(AfpDocument* document);
int DrawImRasterData(AfpDocument* document);
int ReadObjectContainerData(AfpDocument* document);
int EndObjectContainer(AfpDocument* document);
int EndImageObject(AfpDocument* document);
int EndImImage(AfpDocument* document);
int IncludeObject(AfpDocument* document);
int MeasureImCells(AfpDocument* document, int32_t* width, int32_t* height);
int ComputeImageScale(AfpDocument* document);
int DrawResourceRaster(AfpDocument* document, AfpResource* resource, int32_t x, int32_t y, int32_t mode);
int DrawBitmapScaled(AfpDocument* document, BITMAPHANDLE* bitmap, int32_t x, int32_t y, int32_t width,
                     int32_t height, int32_t rotation, int32_t swap, int32_t transparent, int32_t overlay);
struct OcaColour {
  uint8_t red, green, blue;
};
OcaColour OcaNamedColour(uint16_t value);
void FreeResourceImage(AfpResource* resource);
// The walk's own lookups, shared with the image code.
AfpResource* AfpFindResource(AfpDocument* document, const char name[9]);
AfpResource* AfpAppendResource(AfpDocument* document, const char name[9], int64_t offset);
int AfpDispatchObjectField(AfpDocument* document);

// Graphics drawing orders of the current graphics object.
int DrawGraphicsOrders(AfpDocument* document);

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
// Counts a field read inside an included resource: -9 past the bounds.
int AfpCountNestedField(AfpDocument* document, const StructuredFieldHeader& header);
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

// Text data and control sequences.
int PrepareTextBuffers(AfpDocument* document);
void FreeTextBuffers(AfpDocument* document);
int MakeTextFont(AfpDocument* document, const char* face, double points, uint8_t underline, uint8_t strikeout,
                 int32_t mode, uint8_t pitchAndFamily, int32_t weight, uint8_t italic, DrawFontDesc* out);
// At the first text object and at each nested body: origins, positions and
// inline margin to 0, colour to opaque black. Font, code page, raster font,
// orientation, baseline increment and the rest are kept.
void ResetTextState(AfpDocument* document);
// The text state of whatever includes a resource or invokes a medium map:
// the nested body's text starts at position 0 in opaque black (drawn even
// when no text object came before it) but with the includer's font, code
// page, raster font, orientation and baseline increment, which stay current
// for the segment until it sets its own; the includer's whole state is put
// back after it.
struct AfpSavedTextState {
  AfpTextState text;
  struct RasterCharacterSet* rasterCharacterSet;  // null: no raster font
  struct RasterCodePage* rasterCodePage;
  double rasterSize;
};
void AfpEnterNestedText(AfpDocument* document, AfpSavedTextState* saved);
int AfpLeaveNestedText(AfpDocument* document, const AfpSavedTextState* saved);
int AfpProcessTextData(AfpDocument* document);
int AfpWalkTextData(AfpDocument* document);  // over textData already read
int RecogniseControlSequence(AfpDocument* document, int32_t position);
int AfpDispatchControlSequence(AfpDocument* document, int32_t position);
void TextNamedColour(AfpDocument* document, uint16_t value);

// Graphics-object collection.
int BeginGraphicsObject(AfpDocument* document);
int ReadGraphicsDataDescriptor(AfpDocument* document);
int ReadGraphicsData(AfpDocument* document);
void EndGraphicsObject(AfpDocument* document);

// Coded fonts, data resources and code pages.
int SelectCodePageByName(AfpDocument* document, const char name[8]);
int ReadMapCodedFont1(AfpDocument* document);
int ReadMapCodedFont2(AfpDocument* document);
int ReadMapDataResource(AfpDocument* document);
int ReadMcf1Groups(AfpDocument* document, const uint8_t* data, int32_t length);
int ReadCodedFontGroups(AfpDocument* document, const uint8_t* data, int32_t remaining);
int ReadDataResourceGroups(AfpDocument* document, const uint8_t* data, int32_t remaining);
int PrepareCodedFontName(CodedFontEntry* entry, const uint8_t* name, int32_t count);
int LookupCodedFontNames(CodedFontEntry* entry, int32_t longName);
const char* AfpFontFaceName(int32_t fgid);  // null for an FGID without a face
int AfpFontFaceFromFgid(AfpDocument* document, int32_t fgid);
void AfpFontSizeFromWidth(AfpDocument* document, int32_t width, int32_t fgid);
void ConvertMcf1Names(Mcf1Entry* entry);
void FreeMcf1List(Mcf1Entry* head);
void FreeCodedFontList(CodedFontEntry* head);
void FreeDataResourceList(DataResourceEntry* head);
void AfpFreeFontLists(AfpDocument* document);

// The two font lists as they stood before an included resource: the
// resource works on copies, which are replaced by these afterwards.
struct AfpSavedFontLists {
  Mcf1Entry* codedFonts;
  Mcf1Entry* codedFontsTail;
  CodedFontEntry* fontNames;
  CodedFontEntry* fontNamesTail;
  int32_t entries;
  int32_t inherited;
};
int AfpSaveFontLists(AfpDocument* document, AfpSavedFontLists* saved);
void AfpRestoreFontLists(AfpDocument* document, const AfpSavedFontLists* saved);
int32_t AfpCodePageCount();

// Text runs and font choice.
void ConvertCodePageText(uint8_t* text, int32_t* wide, int32_t length, int32_t number);
int SelectFontByFgid(AfpDocument* document, int32_t value, int32_t points, int32_t width);
int SelectFontByCharacterSetName(AfpDocument* document, const char* characterSetName, uint16_t entryPoints,
                                 int32_t format);
int SelectLocalFont(AfpDocument* document, int32_t position);
void RotatePointForOrientation(double* x, double* y, double width, double height, int32_t orientation);
int DrawTextScaled(AfpDocument* document, double x, double y, const char* text, int32_t length,
                   const DrawTextMetrics* metrics, const DrawFontDesc* desc);
int DrawTextSpacedScaled(AfpDocument* document, double x, double y, const char* text, int32_t length,
                         double adjustment, const DrawTextMetrics* metrics, const DrawFontDesc* desc);
int DrawTextRun(AfpDocument* document, int32_t count, const uint8_t* text, int32_t bufferLength);
int DrawBufferedRun(AfpDocument* document, int32_t count, const uint8_t* buffer, int32_t bufferLength);
// Tests record runs and font selections in place of drawing them.
using AfpRunHook = int (*)(AfpDocument* document, int32_t count, const uint8_t* text, int32_t bufferLength);
using AfpSelectHook = int (*)(AfpDocument* document, int32_t position);
void Afp_SetTextHooks(AfpRunHook run, AfpSelectHook select);

// Entry flows.
int Afp_GetInfo(FilterInfoRecord* record);
int Afp_LoadPage(FilterLoadRecord* record);

// Tests read a document back after its walk, before it is released.
using AfpWalkObserver = void (*)(const AfpDocument* document);
void Afp_SetWalkObserver(AfpWalkObserver observer);
void Afp_NotifyWalk(const AfpDocument* document);

#endif
