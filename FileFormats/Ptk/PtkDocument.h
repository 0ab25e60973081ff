// The per-call state of the PTK plug-in and the record reader, page set-up
// and text loop that work on it.
#ifndef VK_PTK_DOCUMENT_H
#define VK_PTK_DOCUMENT_H

#include <cstdint>

#include "DrawText.h"
#include "vkbitmap_handle.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace vkdrw {
class Engine;
}

constexpr int kPtkShortRead = -7;
constexpr int kPtkNoFileName = -8;
constexpr int kPtkMalformed = -9;
constexpr int kPtkCannotOpen = -10;
constexpr int kPtkRequestChanged = -13;
constexpr int kPtkFormat = 249;
constexpr int32_t kPtkRunBufferSize = 1024;
// Pages larger than this in area are refused: PGD extents reach 2^24.
constexpr double kPtkMaxPagePixels = 134217728.0;  // 2^27

struct PtkFieldHeader {
  uint16_t length;
  uint8_t classCode;
  uint16_t type;
  uint8_t flags;
  uint8_t reserved[2];
  uint8_t extensionLength;
  int32_t DataLength() const { return static_cast<int32_t>(length) - 8 - extensionLength; }
};

struct PtkFontEntry {
  uint8_t localId;
  uint16_t kind;  // 1 GRID, 2 names, 0 nothing recognised
  uint16_t fgid;
  uint16_t fgidCopy;
  uint16_t size;
  uint16_t width;
  uint8_t grid[8];
  char codePageName[8];
  char characterSetName[8];
  PtkFontEntry* next;
};

struct PtkGeometry {
  int32_t unitBaseSet;
  int32_t xUnits;
  int32_t yUnits;
  int32_t width;   // PGD width / PTD xSize
  int32_t height;  // PGD height / PTD ySize
};

struct PtkFont {
  const char* face;
  int32_t size;
  int32_t width;
};

struct PtkDocument {
  int64_t file;
  PtkFont font;
  BITMAPHANDLE* pageBitmap;
  uint32_t pageBitmapSize;
  vkdrw::Engine* engine;
  vkdrw::Engine* baseEngine;
  int32_t ownsEngine;
  char overlayName[260];
  PtkGeometry pageGeometry;
  PtkGeometry textGeometry;
  PtkFieldHeader header;
  // Text state.
  int32_t inlineOrigin;
  int32_t baselineOrigin;
  int32_t inlinePosition;
  int32_t baselinePosition;
  int32_t inlineMargin;
  uint32_t textColour;
  PtkFontEntry* fonts;
  PtkFontEntry* currentFont;
  int32_t bitsPerPixel;
  int32_t colourOrder;
  int32_t viewPerspective;
  int32_t controlOffset;
  int32_t requestedPage;
  uint8_t* textData;
  int32_t textDataLength;
  uint8_t* runBuffer;  // kPtkRunBufferSize + 1: room for a terminator
  int32_t resolution;
  double xScale;
  double yScale;
  double xFactor;
  double yFactor;
  PtkImageCallback hostImageCallback;
  uint64_t hostImageCallbackData;
  int32_t hostImageMode;
  // Text state of the control sequences and the font of the runs.
  uint16_t charAdjustment;
  uint16_t variableSpaceIncrement;
  int16_t baselineDisplacement;
  int32_t baselineShift;
  int32_t suppressed;
  int32_t fontReady;
  int32_t fontSize;
  int32_t asciiText;
  const char* faceName;
  DrawFontDesc fontDesc;
};

void PtkDocument_Init(PtkDocument* d);

// Reader.
int PtkReadFieldHeader(PtkDocument* d, PtkFieldHeader* h);
int PtkCountPages(PtkDocument* d, int32_t* count);
int PtkLocatePage(PtkDocument* d);
int PtkDispatchSetupField(PtkDocument* d);
int PtkReadPageDescriptor(PtkDocument* d);
int PtkReadTextDescriptor(PtkDocument* d);
int PtkReadMapCodedFont(PtkDocument* d);
int PtkReadIncludePageOverlay(PtkDocument* d);
int PtkFontFaceFromFgid(PtkDocument* d, int32_t fgid);
void PtkFontSizeFromWidth(PtkDocument* d, PtkFontEntry* entry, int32_t width, int32_t fgid);
void PtkEbcdicToAscii(uint8_t* buffer, int32_t length);
const uint8_t* PtkEbcdicTable();
void PtkDirectoryOfPath(char* path);
void PtkFreeFonts(PtkDocument* d);
int PtkSeek(PtkDocument* d, int64_t offset);
int PtkSkipData(PtkDocument* d);

// Page set-up.
int PtkQueryOverlayInfo(FileInfoByPathFunction info, FilterFileInfo* block, const char* overlayName,
                        const char* directory, int32_t page, PtkImageCallback callback, uint64_t user, int32_t mode);
int PtkComputePageSize(PtkDocument* d, const FilterFileInfo* block);
int PtkCreatePageBitmap(PtkDocument* d);
int PtkApplyOverlayImage(PtkDocument* d, BITMAPHANDLE* overlay);
int PtkLoadOverlayImage(LoadFileFunction load, PtkDocument* d, const char* path);
int PtkLoadOverlay(LoadFileFunction load, PtkDocument* d, const char* directory);
int PtkPreparePage(LoadFileFunction load, PtkDocument* d, const char* fileName, const BITMAPHANDLE* hostBitmap);
void PtkReleasePage(PtkDocument* d);
void PtkFreePageBitmap(PtkDocument* d);
// Builds directory + name into path (512 bytes); 0 when the name may not be
// opened (it would leave the directory) or does not fit.
int PtkOverlayPath(char* path, const char* directory, const char* name);

// Saves the thread's redirected-I/O functions and resets them to plain
// files for the host's calls; restores them when it goes.
struct PtkRedirectScope {
  VK_REDIRECT_TABLE table;
  bool active = false;
  PtkRedirectScope();
  ~PtkRedirectScope();
  PtkRedirectScope(const PtkRedirectScope&) = delete;
  PtkRedirectScope& operator=(const PtkRedirectScope&) = delete;
};

// Text.
int PtkProcessTextData(PtkDocument* d);
int PtkRecogniseControlSequence(PtkDocument* d, int32_t position);
int PtkDispatchControlSequence(PtkDocument* d, int32_t position);
uint32_t PtkTextNamedColour(PtkDocument* d, int32_t value);
int PtkSelectLocalFont(PtkDocument* d, int32_t position);
int PtkSelectFontByFgid(PtkDocument* d, int32_t fgid, int32_t size, int32_t width);
int PtkMakeTextFont(PtkDocument* d, const char* face, int32_t size, int32_t width, uint8_t underline,
                    uint8_t strikeout, int32_t mode, uint8_t pitchAndFamily, int32_t weight, uint8_t italic,
                    DrawFontDesc* out);
int PtkDrawTextRun(PtkDocument* d, int32_t n, const uint8_t* text);
int PtkDrawBufferedRun(PtkDocument* d, int32_t n);
// Observes every run handed to the drawing (tests): bytes as drawn, print
// position and font.
using PtkRunObserver = void (*)(const PtkDocument* d, const char* text, int32_t n, int32_t x, int32_t y);
void Ptk_SetRunObserver(PtkRunObserver observer);

// Entry points.
int Ptk_GetInfo(FilterInfoRecord* record);
int Ptk_LoadPage(FilterLoadRecord* record);

#endif
