// The PCL 5 interpreter state that the main loop and every command handler
// share, the parsed escape sequence, font selections and page-start records.
// Positions are doubles in dots of 1/300 inch, origin top left, Y down.
#ifndef VK_PCL_PCLSTATE_H
#define VK_PCL_PCLSTATE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PclHpgl.h"
#include "PclResources.h"
#include "PclStream.h"
#include "vkfil.h"
#include "vkvkrn.h"

// Dispatch codes of ClassifyEscapeSequence.
enum PclCode {
  kPclNoSequence = 0,
  kPclEndOfData = 1,
  kPclUnknown = 2,
  kPclCursorMargins = 3,
  kPclUnderline = 4,
  kPclMacroPushPop = 5,
  kPclLineTermination = 6,
  kPclPageSetup = 7,
  kPclSkipData = 8,
  kPclPalette = 9,
  kPclFlushPages = 10,
  kPclIgnore = 11,
  kPclUnit = 12,
  kPclPrimarySymbolSet = 13,
  kPclPrimaryFontIgnore = 14,
  kPclPrimaryFont = 15,
  kPclSecondarySymbolSet = 16,
  kPclSecondaryFont = 17,
  kPclRasterData = 18,
  kPclRectanglePattern = 19,
  kPclSkipDataO = 20,
  kPclDotPosition = 21,
  kPclRasterControl = 22,
  kPclIgnoreS = 23,
  kPclRasterResolution = 24,
  kPclColor = 25,
  kPclIgnoreU = 26,
  kPclIgnoreEquals = 27,
  kPclClearMargins = 28,
  kPclReset = 29,
  kPclIgnoreY = 30,
  kPclIgnoreZ = 31,
  kPclUel = 32,
  kPclPercent = 33
};

constexpr int kPclMaxGroups = 5255;
constexpr int kPclMaxDigits = 255;
constexpr uint8_t kEsc = 0x1B;

#pragma pack(push, 1)
struct ParameterGroup {
  uint8_t terminator;   // lower case
  double value;
  uint8_t* data;        // ESC * b # V/W and ESC * g # W only
  int32_t signPresent;
  int32_t isInteger;
  int32_t intValue;
};
#pragma pack(pop)
static_assert(sizeof(ParameterGroup) == 29, "ParameterGroup is 29 bytes");

struct EscapeSequence {
  int32_t twoCharacter = 0;
  uint8_t paramChar = 0;
  uint8_t groupChar = 0;
  int32_t groupCount = 0;
  std::vector<ParameterGroup> groups;  // grows on demand up to kPclMaxGroups
};

struct FontSelection {
  int32_t typeface;
  double height;
  double pitch;
  int32_t spacing;   // 0 fixed, 1 proportional
  int32_t weight;    // 100..900
  int32_t style;
  int32_t symbolSet; // number * 32 + letter - 64
  int32_t byId;
  int32_t fontId;
};

struct PageStartRecord {
  int64_t pageOffset;  // -1 blank page
  int32_t paperSize;
  int32_t orientation;
  double hmi, vmi;
  double leftMargin, topMargin, textBottom;
  double leftRegistration, topRegistration;
  double pageWidth, pageLength;
  double cursorY;
  PclLoadOptions options;
  int32_t primaryActive;
  int32_t perforationSkip;
  FontSelection primary, secondary;
  int32_t rasterResolution;
  double unitFactor;
  int32_t patternId;
  int32_t lineTermination;
  int32_t softFontId;
  int32_t characterCode;
  int32_t macroId;
  // The HMI still follows the font: the page measures it at its first text.
  int32_t hmiFollowsFont;
  // Downloads the page inherits: the first resourceCount entries of the log.
  std::shared_ptr<const PclResourceLog> resources;
  size_t resourceCount;
  int32_t hasCurrentMacro;
};

using PageList = std::vector<PageStartRecord>;

// Flags A.
constexpr uint8_t kFlagAOwnsDrawing = 0x02, kFlagAMarked = 0x04, kFlagAPostScript = 0x08,
                  kFlagAPjlLanguage = 0x10, kFlagATextDrawn = 0x20, kFlagACrAddsLf = 0x40,
                  kFlagALfAddsCr = 0x80;
// Flags B.
constexpr uint8_t kFlagBFfAddsCr = 0x01, kFlagBHpglStream = 0x02, kFlagBPjlRead = 0x20;
// Flags D.
constexpr uint8_t kFlagDPerfSkip = 0x40, kFlagDHmiFollowsFont = 0x80;
// Flags E.
constexpr uint8_t kFlagEPrimary = 0x01, kFlagEHome = 0x02;

struct StatusCallbackRecord;

struct PclInterpreterState {
  VecDrawing* drawing = nullptr;
  // The host's stop check for this call (its status callback), or none.
  const StatusCallbackRecord* status = nullptr;
  int32_t ejectCount = 0;
  int32_t pageNumber = 1;
  uint8_t flagsA = 0, flagsB = 0, flagsC = 0, flagsD = 0, flagsE = 0;
  EscapeSequence seq;

  // Page environment.
  double unitFactor = 1.0, savedUnitFactor = 1.0;
  int32_t patternId = 0;
  int32_t patternType = 0;
  FontSelection primary{}, secondary{};
  double leftRegistration = 0, topRegistration = 0;
  double appliedLeft = 0, appliedTop = 0, topOffset = 0;
  double leftBoundary = 75, printableWidth = 0, logicalLength = 0;
  double leftMargin = 75, rightMargin = 0;
  double topMargin = 150, textBottom = 0;
  double cursorX = 0, cursorY = 37.5;
  double hmi = 30, vmi = 50;
  double pageWidth = 2550, pageLength = 3300;
  double defaultWidth = 0, defaultLength = 0;
  int32_t paperSize = 0, orientation = 0;
  int32_t printDirection = 0;
  double dirCos = 1, dirSin = 0;  // rotation by minus the direction
  int32_t underline = 0;
  int32_t relativeDecipoint = 0;
  int32_t fontById = 0;
  int32_t softFontId = 0, characterCode = 0;
  int32_t rasterResolution = 75;
  int32_t lineTermination = 0;
  int32_t pclLevel = 0;
  double hpglInset = 50;
  double lastTextDy = 0;
  int32_t flushingText = 0;
  PclLoadOptions options{};
  LoadFromMemoryFunction loadFromMemory = nullptr;
  uint8_t grayPalette[20][4] = {};
  int32_t rasterObjects = 0;
  int32_t hasLayer = 0;
  VecLayer layer{};
  // Counters for the interpreter's own tests.
  int32_t textObjects = 0;
  // HP-GL/2 and raster graphics.
  HpglState hpgl;
  PclRasterState raster;
  int32_t bitmapObjects = 0;
  // Downloaded resources (fonts, macros, patterns) and colour.
  VKRHANDLE file = 0;
  std::shared_ptr<PclResourceLog> log;  // set while the page list is scanned
  PclSoftFontTable softFonts;
  std::vector<PclMacroRecord> macros;
  std::map<int32_t, int32_t> macroIndex;  // ID to index
  int32_t currentMacro = -1;  // index into macros
  int32_t executingMacroId = 0;
  int32_t inMacro = 0;
  std::vector<std::pair<double, double>> positions;
  std::vector<PclUserPattern> patterns;
  std::vector<PclPalette> paletteStore;
  int32_t paletteControlId = 0;
  PclColourState colour[2];
  int32_t colourIndex = 0;
  double rectWidth = 0, rectHeight = 0;
  int32_t sourceTransparent = 1, patternTransparent = 1;
  uint32_t fillKind = 0, fillColour = 0, hatchStyle = 0;
  int32_t fillPatternId = 0;  // the user pattern of a fill of kind 3
  int32_t glyphObjects = 0, rectangleObjects = 0;
};

// The part of the state a macro call saves and gives back (the stream
// frame holds it as 67 words).
struct PclEnvironment {
  double unitFactor, hmi, vmi;
  double leftMargin, rightMargin, topMargin, textBottom;
  double cursorX, cursorY;
  double dirCos, dirSin;
  int32_t patternId, patternType;
  FontSelection primary, secondary;
  uint8_t flagsA, flagsB, flagsD, flagsE;
  int32_t lineTermination, printDirection, underline;
  int32_t softFontId, characterCode, fontById;
};
static_assert(sizeof(PclEnvironment) <= 67 * 8, "the environment fits a macro frame");
void SaveEnvironment(const PclInterpreterState* s, uint64_t* words);
// Gives the saved environment back except fonts, pattern and cursor.
void RestoreEnvironment(PclInterpreterState* s, const uint64_t* words);

// Page size and format helpers (command handlers).
bool PageSizeForCode(int32_t code, double* width, double* length);
bool IsMetricPageSize(int32_t code);
int32_t MapStrokeWeight(int32_t value);
int RoundUpToStandardSize(double* width, double* length);
int SetLineTermination(PclInterpreterState* s, int32_t mode);
void ResetPageFormat(PclInterpreterState* s);
// Applied offsets from the registration offsets for the orientation (the
// left one, the top one or both).
void ApplyRegistration(PclInterpreterState* s, int32_t orientation, bool left, bool top);
void ApplyPageFormat(PclInterpreterState* s);
void ResetOverlayEnvironment(PclInterpreterState* s);
void ResetPrinterState(PclInterpreterState* s);
void DefaultPageSize(const PclLoadOptions& o, double* width, double* length);
void SetHmi(PclInterpreterState* s, double value);
void MoveCursorRelative(PclInterpreterState* s, double dx, double dy);
void TransformByPrintDirection(const PclInterpreterState* s, double* x, double* y);
void BuildGrayPalette(PclInterpreterState* s);
bool HasManyWhiteStrokes(const PclInterpreterState* s);

int HandleCursorAndMargins(PclInterpreterState* s, PclStream* in);
int HandleUnderline(PclInterpreterState* s, PclStream* in);
int HandleLineTermination(PclInterpreterState* s, PclStream* in);
int HandlePageSetup(PclInterpreterState* s, PclStream* in);
int SkipCommandData(PclInterpreterState* s, PclStream* in);
int HandleFlushPages(PclInterpreterState* s, PclStream* in);
int HandleUnitOfMeasure(PclInterpreterState* s, PclStream* in);
int HandlePrimarySymbolSet(PclInterpreterState* s, PclStream* in);
int HandlePrimaryFontCommands(PclInterpreterState* s, PclStream* in);
int HandleSecondaryFontCommands(PclInterpreterState* s, PclStream* in);
int HandleDotPosition(PclInterpreterState* s, PclStream* in);
int ClearHorizontalMargins(PclInterpreterState* s, PclStream* in);
int HandleSecondarySymbolSet(PclInterpreterState* s, PclStream* in);
int IgnoreCommand(PclInterpreterState* s, PclStream* in);
// Commands whose own handlers are not built yet: their data is passed over.
int SkipUnbuiltCommand(PclInterpreterState* s, PclStream* in);

// Soft fonts.
PclSoftFont* FindSoftFontById(PclSoftFontTable* t, int32_t id);
PclSoftFont* FindSoftFontByTypeface(PclSoftFontTable* t, int32_t typeface);
PclSoftFont* AddOrUpdateSoftFont(PclSoftFontTable* t, int32_t id);
PclSoftFont* FindActiveSoftFont(PclInterpreterState* s);
int32_t LogFontHeight(int32_t format, int32_t height, int32_t cellHeight, double unitFactor);
int LoadSoftFontHeader(PclSoftFontTable* t, const uint8_t* header, int32_t size, int32_t fontId, double unitFactor);
int ReadSoftFontHeaderCommand(PclInterpreterState* s, PclStream* in, int32_t count);
int AddGlyphEntry(PclSoftFontTable* t, PclSoftFont* f, int32_t code);
int EnsureSoftFont(PclInterpreterState* s, int32_t id);
int SelectCharacterCode(PclSoftFontTable* t, int32_t fontId, int32_t code);
int StoreSoftFontCharacter(PclSoftFontTable* t, PclSoftFont* f, int32_t code, int64_t offset, int64_t length,
                           int32_t continuation, int32_t format = 4);
int DownloadCharacterCommand(PclInterpreterState* s, PclStream* in, int32_t count);
int BuildGlyphBitmap(PclSoftFontTable* t, PclGlyph* g, const uint8_t* data, int32_t length);
int DecodeGlyph(PclInterpreterState* s, PclGlyph* g);
// 1 drawn, 2 nothing drawn (the caller falls back to text), 0 a TrueType font.
int DrawBitmapFontText(PclInterpreterState* s, PclSoftFont* f, uint8_t* bytes, int32_t length);
int SoftFontControl(PclInterpreterState* s, int32_t value, int32_t fontId, int32_t code, int32_t sourceId);
int SoftFontControlCommand(PclInterpreterState* s, int32_t value);
bool ReadFileRangeForFonts(VKRHANDLE file, int64_t offset, int64_t length, std::vector<uint8_t>* out);
// A 1-bit glyph as a raster object; colour -1: the bitmap-font colour rule.
int AddSoftGlyphObject(PclInterpreterState* s, const PclGlyph* g, double left, double top, double unit, int64_t colour);
// TrueType soft fonts.
uint32_t NextSoftFontSerial();
int BuildTrueTypeSoftFont(PclSoftFont* f, const uint8_t* header, int32_t size, int32_t descriptor);
int RefreshTrueTypeSoftFont(PclTrueTypeFont* t);
// Opens t->gt (a table directory) as the font object and names the font.
int OpenTrueTypeTables(PclTrueTypeFont* t);
// Adds one outline (TrueType glyph data) under a character code.
int AddTrueTypeGlyphBytes(PclSoftFont* f, int32_t code, uint16_t glyphId, const uint8_t* bytes, int32_t n);
int RenderTrueTypeGlyph(PclInterpreterState* s, PclSoftFont* f, int32_t code, uint32_t colour, double points,
                        const PclTrueTypeGlyphImage** out);
// 1 drawn, 2 the font has no TrueType part, or a failure.
int DrawTrueTypeSoftFontText(PclInterpreterState* s, PclSoftFont* f, const uint8_t* bytes, int32_t length);
int ApplyFontEvent(PclInterpreterState* s, const PclResourceEvent& ev);

// Macros and the cursor stack.
int HandleMacroAndPushPop(PclInterpreterState* s, PclStream* in);
int SelectMacroId(PclInterpreterState* s, int32_t id);
int MacroControl(PclInterpreterState* s, PclStream* in, int32_t value);
int ScanMacroDefinition(PclInterpreterState* s, PclStream* in, int32_t macro);
int32_t MacroFrameDepth(const PclStream* in);
// The first macro enabled as overlay, or -1.
int32_t OverlayMacro(const PclInterpreterState* s);
void ClearOverlays(PclInterpreterState* s);
int ApplyMacroEvent(PclInterpreterState* s, const PclResourceEvent& ev);

// Rectangles, patterns, colour, palettes.
int HandleRectangleAndPattern(PclInterpreterState* s, PclStream* in);
int HandleColorCommands(PclInterpreterState* s, PclStream* in);
int HandlePaletteCommands(PclInterpreterState* s, PclStream* in);
int FillRectangle(PclInterpreterState* s, int32_t fillType);
int PushPopColourState(PclInterpreterState* s, int32_t value);
uint8_t ShadingGrey(int32_t level);
const uint16_t* GetShadingPattern(int32_t level);
const uint16_t* GetCrossHatchPattern(int32_t id);
int32_t HatchStyleFor(int32_t id, int32_t previous);
PclUserPattern* FindUserPattern(PclInterpreterState* s, int32_t id);
int StorePattern(PclInterpreterState* s, int64_t offset, int32_t length, int32_t id);
// A user pattern's data read back from the file as a 1-bit tile, set dots in the colour (0x00RRGGBB):
// 1 made, 0 when there is no such pattern or its data is no 1-bit pattern.
int MakeUserPatternBitmap(PclInterpreterState* s, int32_t id, uint32_t colour, BITMAPHANDLE* out);
// Fills a 1-bit bitmap with the 16 x 16 pattern, rows repeated down the target.
int FillBitmapWithPattern(BITMAPHANDLE* bitmap, const uint16_t* rows, int32_t inverted);
// Raster object flag: the kernel paints the bitmap's transparent colour (or
// what lies outside its region) see-through.
constexpr uint32_t kRasterTransparent = 0x20;
void ResetColourState(PclInterpreterState* s);

// The PLT writer: 1, -14 when the file cannot be created, -13 for a point
// list whose Bezier lacks its points, or the failing write's status.
int PltWriteDrawing(VecDrawing* drawing, const char* fileName);
double PltScaleFor(const VecDrawing* drawing, double width, double height);
// A point list as the writer puts it, origin 0, pen 1 and solid lines already chosen.
int PltPointListText(const VecPolyPoint* list, double scale, std::string* out);

// The PCL writer: a one-page PCL 5 job; option bit 23 writes BZ for curves;
// format 299 keeps text as PCL text even when it fails.
int PclWriteDrawing(VecDrawing* drawing, int32_t formatId, const char* fileName, uint32_t optionWord);
// A raster object's picture at w x h dots in 1-bit halftone, top row first,
// a set bit for ink; rows of *line bytes. The writers' common step.
int HalftoneInkRows(const BITMAPHANDLE* source, int32_t w, int32_t h, std::vector<uint8_t>* rows, int32_t* line);
// The frame of a printed page (a drawing holding text or pictures, with a
// frame of its own), which the writers keep; false for other drawings.
bool PrintedPageFrame(VecDrawing* drawing, VecPoint* lo, VecPoint* hi);
int PclTypefaceForFace(const char* face);

// PJL: flags A bits 3 and 4, the HP-GL/2-stream flag and the end of job.
int ParsePjlBlock(PclInterpreterState* s, const char* block, int32_t* endOfJob);

// Escape-sequence grammar.
int ClassifyEscapeSequence(PclInterpreterState* s, PclStream* in);
int ParseParameterGroups(PclStream* in, EscapeSequence* seq);
void FreeSequenceData(EscapeSequence* seq);
// Clamps a field's value into the int range before it becomes a count or code.
int32_t ClampToInt(double value);

// Text.
void UpdateHmiFromFont(PclInterpreterState* s, const VecLogFont* font, double size);
int BuildLogFontForSelection(PclInterpreterState* s, VecLogFont* font, double* sizeInDots,
                             const FontSelection* selection, int drawing);
int DrawTextRun(PclInterpreterState* s, const uint8_t* bytes, int32_t length);
const char* TypefaceFaceName(int32_t typeface);
const FontSelection* ActiveSelection(const PclInterpreterState* s);

// Symbol sets: each byte through the set's table, low 8 bits of the code
// point written; unmapped bytes come out as 0xFF (as a space for 19U).
int MapSymbolSetBytes(int32_t symbolSet, const uint8_t* in, int32_t count, uint8_t* out);
// The Unicode code point of a byte in a symbol set, 0xFFFF for none.
uint16_t SymbolSetCodePoint(int32_t symbolSet, uint8_t byte);

// Main loop.
int InterpretPclPage(PclInterpreterState* s, void* xlState, FilterFileInfo* info, VKRHANDLE file,
                     int32_t pclXl, const PageList* list, int32_t currentPage);
void InitInterpreterState(PclInterpreterState* s, const PclLoadOptions& options);
int ReleaseInterpreterState(PclInterpreterState* s);

// Page records and scans.
PageStartRecord DefaultPageStart(const PclLoadOptions& options);
int BuildPageList(VKRHANDLE file, const PclLoadOptions& options, PageList* list, int32_t hpglStream);
// Pages of plotter streams that end with "PG;"; an empty list otherwise.
int QuickScanPlotPages(VKRHANDLE file, const PclLoadOptions& options, PageList* list);

#endif
