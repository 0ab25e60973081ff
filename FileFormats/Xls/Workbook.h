// The load context of one fltInfo or fltLoad call of the XLS plug-in: what
// the compound-file reader, the record loops and the painter share.
#ifndef VK_XLS_WORKBOOK_H
#define VK_XLS_WORKBOOK_H

#include <cstddef>
#include <cstdint>

#include "XlsCFile.h"
#include "vkkrn_io.h"

#include <map>

#include "RECORDS.h"

class MultiRedirectIO;
class ReaderWriterLock;
struct StatusCallbackRecord;
struct XlsTableStyles;
struct PasswordSource;
struct FilterDataSlot;
struct FilterInfoRecord;
struct FilterLoadRecord;
namespace vkdrw {
class Engine;
}

// Colours are 0xAABBGGRR (red in the low byte).
struct XlsFont {
  double height = 14.666666666666666;  // pixels
  int32_t cellHeight = -15;
  int32_t reserved = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t family = 0;
  char face[32] = "Calibri";
  uint32_t colour = 0xFF000000u;
};

struct XlsXfEdge {
  int32_t kind = 5;  // 0 continuous, 1 dashed, 2 dotted, 3 dash-dot, 5 none
  int64_t width = 2;
  uint32_t colour = 0;
};

struct XlsXf {
  int32_t style = 0;
  int32_t font = 0;
  int32_t format = 0;
  int32_t locked = 0, hidden = 0, prefix123 = 0;
  uint16_t parent = 0;
  uint8_t horizontal = 0, vertical = 0;
  int32_t wrap = 0, justifyLast = 0;
  int32_t rotation = 0;
  uint8_t indent = 0, readingOrder = 0;
  int32_t shrink = 0;
  XlsXfEdge edges[5];  // left, right, top, bottom, diagonal
  int32_t diagonalUp = 0, diagonalDown = 0;
  int32_t fillKind = 1;  // 0 solid, 1 none, 2 hatched
  uint32_t patternColour = 0;
  int64_t hatch = 0;
  uint32_t patternBackground = 0;
  int32_t applies[6] = {};  // number format, font, alignment, border, fill, protection
};

struct XlsBoundSheet {
  uint64_t position = 0;
  uint8_t visibility = 0;
  uint8_t type = 0;
  int32_t* name = nullptr;
};

struct XlsSupBook {
  uint16_t sheetCount = 0;
  uint16_t pathLength = 0;
  int32_t* path = nullptr;
  int32_t** sheetNames = nullptr;
};

struct XlsNameArea3d {
  uint8_t tokenClass = 0;
  uint16_t ixti = 0;
  uint16_t firstRow = 0, lastRow = 0;
  uint16_t firstColumn = 0;
  int32_t firstColumnRelative = 0, firstRowRelative = 0;
  uint16_t lastColumn = 0;
  int32_t lastColumnRelative = 0, lastRowRelative = 0;
};

#pragma pack(push, 1)
struct XlsNameToken {
  uint8_t kind;  // 0x1B
  XlsNameArea3d* area;
};
#pragma pack(pop)
static_assert(sizeof(XlsNameToken) == 9, "9-byte name tokens");

struct XlsName {
  uint16_t flags = 0;
  uint16_t shortcut = 0;
  uint16_t sheet = 0;
  int32_t* text = nullptr;
  XlsNameToken* tokens = nullptr;
  int32_t tokenCount = 0;
};

#pragma pack(push, 1)
struct XlsXti {
  uint16_t book;
  int16_t firstSheet;
  int16_t lastSheet;
};
#pragma pack(pop)
static_assert(sizeof(XlsXti) == 6, "XTI as stored");

struct XlsGlobals {
  ReaderWriterLock* lock = nullptr;  // set when the parse is published
  XlsFont* fonts = nullptr;
  XlsXf* xfs = nullptr;
  std::map<int32_t, int32_t*> formats;  // texts owned by the map (V_LocalFree)
  int32_t biff5 = 0;
  int32_t sheetCount = 0, nameCount = 0, fontCount = 0, bookCount = 0, xfCount = 0;
  uint16_t date1904 = 0;
  char* themeName = nullptr;
  uint32_t theme[12] = {};
  uint32_t palette[64] = {};
  int16_t xtiCount = 0;
  XlsXti* xtis = nullptr;
  XlsBoundSheet* sheets = nullptr;
  XlsSupBook* books = nullptr;
  XlsName* names = nullptr;
  XlsTableStyles* tableStyles = nullptr;

  // The BIFF5 flag, defaults and an empty map.
  void Init(int32_t isBiff5);
  uint32_t GetPaletteColour(uint32_t index) const;
  uint32_t GetThemeColour(uint32_t slot) const;
  int CreateArrays(struct XlsWorkbook* workbook, int32_t sheets, int32_t names, int32_t fonts, int32_t books,
                   int32_t xfs);
  int ReadFont(struct XlsWorkbook* workbook, const BiffHeader& header, int32_t index);
  int ReadXf(VKRHANDLE stream, const BiffHeader& header, int32_t index);
  int ReadPalette(VKRHANDLE stream, const BiffHeader& header);
  int ReadFormat(struct XlsWorkbook* workbook, const BiffHeader& header);
  int ReadBoundSheet(VKRHANDLE stream, const BiffHeader& header, int32_t index);
  int ReadName(VKRHANDLE stream, const BiffHeader& header, int32_t index);
  int ReadExternSheet(VKRHANDLE stream, const BiffHeader& header);
  int ReadSupBook(VKRHANDLE stream, const BiffHeader& header, int32_t index);
  void Free();
};

struct XlsSharedString {
  uint16_t runCount = 0;
  uint8_t* runs = nullptr;  // runCount × {first character u16, font u16}
  char* text = nullptr;     // UTF-8, null when empty; owned by the table
};

struct XlsSharedStrings {
  int32_t total = 0;
  int32_t unique = 0;
  XlsSharedString* entries = nullptr;
  // The texts live in a chain of large blocks (the first pointer-sized bytes
  // of each link to the next), not one allocation per string.
  uint8_t* textBlocks = nullptr;
  size_t blockUsed = 0, blockSize = 0;
  int Read(VKRHANDLE stream, const BiffHeader& header);
  void Free();
};

struct XlsBlip {
  uint8_t* bytes = nullptr;  // the picture data after the BLIP header (V_LocalFree)
  uint32_t size = 0;
};

// The workbook's OfficeArt drawing group: FDGG, cluster table, picture store
// and group properties.
struct XlsDrawingGroup {
  int32_t keepInMemory = 1;
  uint32_t spidMax = 0, cidcl = 0, cspSaved = 0, cdgSaved = 0;
  uint8_t* clusters = nullptr;  // (cidcl - 1) × {dgid u32, cspidCur u32}
  int32_t pictureCount = 0;
  XlsBlip* pictures = nullptr;
  int32_t propertyCount = 0;
  BiffShapeProperty* properties = nullptr;

  int Read(VKRHANDLE stream, const BiffHeader& header);
  int ReadDgg(BiffRecordReader* reader, const OfficeArtHeader& header);
  int ReadBStore(BiffRecordReader* reader, const OfficeArtHeader& header);
  int ReadBse(BiffRecordReader* reader, const OfficeArtHeader& header, int32_t entry);
  int ReadBlip(BiffRecordReader* reader, const OfficeArtHeader& header, int32_t entry);
  void Free();
};

// The THEME record (0x0896) and its ContinueFrt12 records: the theme name and
// colours; a package that cannot be read keeps the colours (1).
int XlsReadThemeRecord(XlsGlobals* globals, VKRHANDLE stream, const BiffHeader& header);

// Fill kind and hatch of a fill pattern number.
void XlsFillPatternKind(uint32_t pattern, int32_t* kind, int64_t* hatch);
// Share of the pattern colour in the greys drawn as a solid mix (0 otherwise).
int32_t XlsGreyPatternPercent(uint32_t pattern);
// The line kind of a border line style.
int32_t XlsLineKind(uint32_t style);

// Bits of the host's render flags word.
enum XlsRenderFlag : uint32_t {
  kXlsFlagPaginate = 1u << 0,
  kXlsFlagNoUniformGrid = 1u << 1,
  kXlsFlagShowHidden = 1u << 2,
  kXlsFlagOnePageAcross = 1u << 3,
  kXlsFlagDownThenAcross = 1u << 4,
  kXlsFlagGridLines = 1u << 6,
  kXlsFlagSheetPaper = 1u << 7,  // each sheet's own paper and margins
};

struct RenderSettings;
// The host's 68-byte render settings as the plug-in works with them: lengths
// in inches (unit 1), a resolution, page kind 0 turned into a US Letter
// page, kinds other than 2-4 into 1. -13 for a null argument.
int XlsNormaliseRenderSettings(const RenderSettings* in, RenderSettings* out);

struct XlsWorkbook {
  VKRHANDLE input = VK_INVALID_RHANDLE;
  XlsCFileState cfile;
  MultiRedirectIO* redirect = nullptr;
  const StatusCallbackRecord* status = nullptr;
  char fileName[264] = {};
  int32_t infoMode = 0;
  int32_t resolution = 96;
  // Parse results.
  int32_t biff5 = 0;
  uint16_t bofYear = 0;
  XlsGlobals* globals = nullptr;
  XlsSharedStrings* sharedStrings = nullptr;
  XlsDrawingGroup* drawingGroup = nullptr;
  char* password = nullptr;  // the one that opened a protected workbook (V_LocalFree)
  VKRHANDLE stream = 0;      // the workbook stream copy
  ReaderWriterLock* lock = nullptr;
  // Render settings and flags.
  double pageWidth = 8.5, pageHeight = 11.0;  // inches
  int32_t layoutMode = 0;
  int32_t fitFlag = 0;  // the page kind when it is not 0
  int32_t uniformGrid = 1, showHidden = 0, onePageAcross = 0, downThenAcross = 0, gridLines = 0;
  uint32_t gridColour = 0xFFC0C0C0u;
  uint32_t renderFlags = 0;
  int32_t sheetPaper = 0;  // pages of each sheet's paper and margins
  // Texts are measured on this engine; without one, from the font height.
  vkdrw::Engine* engine = nullptr;
  // Page selection: the host's 1-based page, the sheets in paging order and
  // the first page (1-based) of each sheet; the selected sheet and the page
  // inside it (0-based).
  int32_t requestedPage = 1, pageCount = 0;
  const int32_t* pageOrder = nullptr;
  int32_t pageOrderCount = 0;
  const int32_t* sheetFirstPages = nullptr;
  int32_t sheetFirstPageCount = 0;
  int32_t currentSheet = 0, sheetPage = 0;
  // The page being painted, set by the page painter before the cell
  // painters run: the visible region (left, top, right, bottom), paint mode
  // 2 (culling always on), fit mode (non-zero: no culling outside paint
  // mode 2) and the switch that joins border segments into polylines.
  double viewRegion[4] = {};
  int32_t paintMode = 0, fitMode = 0, batchedBorders = 0;
  // Loading: the file is opened from fileName when input is not given (or
  // reopen is set); the password sources of a protected workbook; the
  // sheets, the shown ones in order, and the pages of all shown sheets.
  int32_t reopen = 0, ownsInput = 0;
  int32_t loadHidden = 0;
  PasswordSource* passwords = nullptr;
  FilterDataSlot* slot = nullptr;
  FilterInfoRecord* infoRecord = nullptr;
  FilterLoadRecord* loadRecord = nullptr;  // a load call's record (the page painter's host)
  struct XlsSheet* sheets = nullptr;
  int32_t sheetCount = 0, loadingSheet = 0;
  int32_t visibleCount = 0;
  int32_t* visibleSheets = nullptr;
  int32_t pageTotal = 0;
  // The workbook stream's bytes while Load runs (plain after FILEPASS).
  const uint8_t* streamBytes = nullptr;
  int64_t streamLength = 0;
  uint8_t* plainStream = nullptr;  // the decrypted copy (V_LocalFree)

  // Takes the page, resolution and flags of normalised settings.
  void ApplyRenderSettings(const RenderSettings& settings, uint32_t flags);

  // The fallback stream copy over the shared compound-file reader, into the
  // same kind of temporary file (cfile.workbookStream).
  int CopyWorkbookStream();
  // The text of a number format id ("General" for an unknown id).
  const int32_t* GetNumberFormat(int32_t id) const;
  static int AddBuiltInFormats(XlsGlobals* globals, XlsWorkbook* workbook);

  // The whole load: stream copy, globals, every sheet, the shown sheets and
  // their page numbers.
  int Load();
  // The current sheet (loadingSheet): records, geometry, texts and pages.
  int LoadSheet();
  int ReadSheetRecords();
  // FILEPASS met in the globals: decrypts the stream copy in place.
  int ReadFilePass(const BiffHeader& header, int64_t recordStart);
  // Frees what Load made (sheets, globals, strings, drawing group, the
  // stream copy and an input the load opened itself).
  void FreeModel();
};

// 1 when the open file is a compound file with a "Workbook" or "Book"
// stream; -9 when not, -7 when it cannot be examined.
int XlsIsWorkbookFile(VKRHANDLE file);
class CfbFile;
// Decrypts length bytes in place, the first being stream offset 0, in
// 1024-byte blocks: kind 5 RC4, else RC4 CryptoAPI with that key size.
int XlsDecryptBlock(const uint8_t* key, int32_t kind, uint8_t* data, size_t length);
// From *position (after a BOF) to after the matching EOF of file: copies
// every record header and the bodies the format never encrypts into buffer
// at the same offsets. Nested substreams deeper than 4 give -9.
int XlsRestorePlainRecords(const uint8_t* file, int64_t length, uint8_t* buffer, int64_t* position);
// The decrypted summary-information property set of an RC4 CryptoAPI
// workbook (from its "encryption" stream) into *output (V_LocalFree): 1 with
// no output when there is no workbook stream, it is XOR-obfuscated or no
// password fits; -9 no BOF or no FILEPASS; -1 no "encryption" stream.
int XlsDecryptSummaryStream(const char* fileName, PasswordSource* source, FilterDataSlot* slot, CfbFile** file,
                            uint8_t** output, uint32_t* outputSize);
// The default password of workbooks saved without a user password.
extern const char* const kXlsDefaultPassword;

// One record of the second pass over the globals, the stream at its data;
// index: the running entry of sheets, names, fonts, books and XFs.
int XlsReadGlobalsEntry(XlsWorkbook* workbook, VKRHANDLE stream, const BiffHeader& header, const int32_t index[5]);

// The host's status callback: 1 to go on; any other result stops the step.
int32_t XlsCallStatusCallback(const XlsWorkbook* workbook);

#endif
