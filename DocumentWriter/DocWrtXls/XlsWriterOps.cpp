// The spreadsheet as an output format of the writer engine: each page a
// worksheet, each text line one cell of column A with a formatting run per
// joined piece, lines and ellipses as drawing shapes, bitmaps as JPEG
// pictures. The workbook is written at finish into a new compound file.
#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "CompoundFile.h"
#include "DocWrt/TxtOrg.h"
#include "DocWrt/WriterFunctionTable.h"
#include "DocWrt/WriterSettings.h"
#include "XlsBiff.h"
#include "XlsDrawing.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

constexpr uint32_t kMaxRow = 65535;         // BIFF8 rows are 16-bit
constexpr size_t kMaxCellUnits = 32767;     // the most a cell holds; string counts are 16-bit

// One document in progress, created by XlsBeginDocument. Cells go to sheet, finished sheets are
// collected in sheets, and XlsFinish joins globals and sheets into the workbook stream. Fonts,
// formats, strings and pictures are shared by the whole workbook; the row, cell and drawing fields
// belong to the current page.
struct XlsWriterState {
  std::string path;
  StreamIO globals;
  StreamIO sheet;
  StreamIO sheets;
  // Start of each finished sheet within sheets, not yet within the workbook.
  std::vector<uint32_t> sheetOffsets;
  bool sheetOpen = false;
  int32_t xResolution = 96, yResolution = 96;
  // Row of the latest cell, or -1 while the sheet has none.
  int32_t currentRow = -1;
  // 0 while a cell is pending, -1 otherwise.
  int32_t cellOpen = -1;
  // Top of the line that opened the current row, from which later text is measured.
  int32_t firstY = 0;
  // Height of a default 17-pixel row at the page's resolution, in whole device pixels.
  double rowHeight = 17;
  uint32_t highestRow = 0;
  uint32_t lastCellRow = 0;
  bool cellsWritten = false;
  std::wstring cellText;
  std::vector<uint16_t> cellUnits;
  uint32_t cellRow = 0;
  double lastX = 0, lastY = 0, lastAdvance = 0;
  wchar_t lastChar = 0;
  int lastFlags = 0;  // text flags of the cell's latest run
  int32_t cellBlock = 0;  // recognised zone of the pending cell (0 for none)
  std::vector<XlsRun> runs;
  uint16_t cellFont = 0;
  uint16_t cellHeight = 200;  // twips of the cell's largest font
  XlsTables tables;
  XlsSst sst;
  XlsSheetDrawing drawing;
  XlsDrawingGroup group;
  uint32_t shapeCounter = 0;
  bool anyShapes = false;
  bool drawText = true, drawImages = true, drawShapes = true;
};

XlsWriterState* Self(void* data) { return static_cast<XlsWriterState*>(data); }

// The data is 16 bytes; EndSheet counts on that size to find the place right behind this record.
void Bof(StreamIO& out, uint16_t kind) {
  Bytes d;
  d.U16(0x0600).U16(kind).U16(0x0DBB).U16(0x07CC).U32(0).U32(6);
  out.Record(0x0809, d.v);
}

void Eof(StreamIO& out) { out.Record(0x000A, {}); }

// Begins the globals stream. XlsFinish appends the fonts, formats, sheet list and strings to it,
// so nothing here depends on the pages.
void WriteGlobalsHeader(StreamIO& out) {
  Bof(out, 0x0005);
  out.Record(0x0042, Bytes().U16(1200).v);
  out.Record(0x003D, Bytes().U16(0).U16(0).U16(0x4000).U16(0x2000).U16(0x0038).U16(0).U16(0).U16(1).U16(600).v);
  out.Record(0x0022, Bytes().U16(0).v);
  Bytes format;
  format.U16(0).U16(7).U8(1);
  for (const char* p = "General"; *p; ++p) format.U16(static_cast<uint8_t>(*p));
  out.Record(0x041E, format.v);
}

XlsFont FontOf(const XlsWriterState* s, const LOGFONT& font, uint32_t colour) {
  XlsFont f;
  // Pixels become twips, and fabs accepts the negative heights that LOGFONT uses for character
  // height. A height of -16 at 96 dpi gives 16 * 72 * 20 / 96 = 240 twips, or 12 pt. XlsBeginPage
  // keeps the resolution above zero.
  f.height = static_cast<uint16_t>(std::min(32767.0, std::fabs(static_cast<double>(font.lfHeight)) * 72 * 20 /
                                                         s->yResolution));
  f.grbit = static_cast<uint16_t>((font.lfItalic ? 0x0002 : 0) | (font.lfStrikeOut ? 0x0008 : 0));
  f.icv = XlsPaletteIndex(colour);
  f.bls = font.lfWeight < 700 ? 400 : 700;
  f.uls = font.lfUnderline;
  f.family = font.lfPitchAndFamily >> 4;
  f.charset = font.lfCharSet;
  char face[32];
  // A face name may fill all 32 bytes, so the last one is set to zero before the conversion looks
  // for the end. A failed conversion leaves the name empty.
  std::memcpy(face, font.lfFaceName, sizeof face);
  face[31] = 0;
  wchar_t wide[32] = {0};
  int n = MultiByteToWideChar(0, 0, face, -1, wide, 32);
  size_t length = n > 0 ? std::wcslen(wide) : 0;
  f.name = XlsUtf32ToUtf16(wide, std::min<size_t>(length, 31));
  return f;
}

// Writes the pending cell and clears it. Without a pending cell it does nothing, so callers need
// not check first.
void WriteCell(XlsWriterState* s) {
  if (s->cellOpen != 0) return;
  // Text past what a cell holds is cut (never inside a surrogate pair), and
  // so are the runs that would start beyond it.
  if (s->cellUnits.size() > kMaxCellUnits) {
    size_t keep = kMaxCellUnits;
    if ((s->cellUnits[keep - 1] & 0xFC00) == 0xD800) --keep;
    s->cellUnits.resize(keep);
  }
  std::vector<XlsRun> runs;
  // Run positions must rise. Runs at 0, 5 and 5 leave the one at 0 and the later one at 5.
  for (const XlsRun& run : s->runs)
    if (run.position < s->cellUnits.size() && (runs.empty() || run.position > runs.back().position))
      runs.push_back(run);
    else if (!runs.empty() && run.position == runs.back().position)
      runs.back() = run;  // a run that starts where the last one did replaces it
  // A single run says no more than the cell format, which already carries the font of the cell's
  // first text.
  if (runs.size() <= 1) runs.clear();
  uint32_t index = s->sst.Add(s->cellUnits, runs);
  uint16_t xf = s->tables.XfIndex({s->cellFont, 0, 0x0001, 0x01, 0x08});
  // The cell holds only the string's index in the shared table; its column is always 0.
  s->sheet.Record(0x00FD, Bytes().U16(s->cellRow).U16(0).U16(xf).U32(index).v);
  s->cellsWritten = true;
  s->lastCellRow = std::max(s->lastCellRow, s->cellRow);
  if (s->cellRow > s->highestRow) {
    s->highestRow = s->cellRow;
    // A row as tall as its font's em clips the descenders; 1.3 em holds the
    // line with its ascenders and descenders (a row is at most 409.5 pt).
    const uint16_t height = static_cast<uint16_t>(std::min(8190u, (s->cellHeight * 13u + 9u) / 10u));
    // Adding 9 before the division by 10 rounds up: 200 twips give 260, and 205 give 267.
    s->sheet.Record(0x0208, Bytes().U16(s->cellRow).U16(0).U16(0x00FF).U16(height).U16(0).U16(0).U16(0x0140).U16(0x000F).v);
  }
  s->cellOpen = -1;
  s->cellText.clear();
  s->cellUnits.clear();
  s->runs.clear();
}

// Resets what belongs to one sheet. The pending cell's units and runs are not cleared here, so
// EndSheet has to run first; otherwise old runs would mix into the new sheet's first cell.
void StartSheet(XlsWriterState* s) {
  s->sheet = StreamIO();
  s->drawing = XlsSheetDrawing();
  s->currentRow = -1;
  s->cellOpen = -1;
  s->firstY = 0;
  s->highestRow = 0;
  s->lastCellRow = 0;
  s->cellsWritten = false;
  s->lastX = s->lastY = s->lastAdvance = 0;
  s->lastChar = 0;
  s->lastFlags = 0;
  s->cellBlock = 0;
  Bof(s->sheet, 0x0010);
  s->sheetOpen = true;
}

// Closes the open sheet and moves it to sheets; with none open it does nothing. The pending cell
// must be written before the used range is worked out, since it may be the one in the last row.
void EndSheet(XlsWriterState* s) {
  if (!s->sheetOpen) return;
  WriteCell(s);
  if (s->drawing.Started()) {
    s->shapeCounter = s->drawing.ShapeCounter();
    s->drawing.Write(s->sheet);
  }
  Eof(s->sheet);
  // The used range goes right behind the BOF: without it LibreOffice loses
  // the sheet's first cell.
  StreamIO dimensions;
  // The ends of the range are one past the last row and column, so an empty sheet has 0 for both.
  dimensions.Record(0x0200, Bytes()
                                .U32(0)
                                .U32(s->cellsWritten ? s->lastCellRow + 1 : 0)
                                .U16(0)
                                .U16(s->cellsWritten ? 1 : 0)
                                .U16(0)
                                .v);
  // A 4-byte record header and the 16 bytes of data that Bof writes.
  const size_t bofBytes = 4 + 16;
  s->sheet.bytes.insert(s->sheet.bytes.begin() + bofBytes, dimensions.bytes.begin(), dimensions.bytes.end());
  // The offset has to be taken before the sheet is appended.
  s->sheetOffsets.push_back(static_cast<uint32_t>(s->sheets.Size()));
  s->sheets.Put(s->sheet.bytes);
  s->sheet = StreamIO();
  s->sheetOpen = false;
}

int BuildCompoundFile(VKRHANDLE handle, const std::vector<uint8_t>& workbook);

// The compound file is built in memory, where no write can fail unseen, and
// then written to path with every write checked: a full disk is a failure,
// never a short file reported whole.
int WriteCompoundFile(const std::string& path, const std::vector<uint8_t>& workbook) {
  char name[64] = {};
  if (V_GetUniqueRedirectFileNameA(name) != VK_SUCCESS) return VK_ERR_FILE_CREATE;
  VKRHANDLE redirect = 0;
  // The workbook's size plus 64 KB is only the starting capacity, leaving space for the
  // container's own structures; the buffer may grow.
  int status = V_StartRedirectToBuffer(&redirect, name, VK_RTB_KERNEL_BUFFER | VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0,
                                       static_cast<int64_t>(workbook.size() + 64 * 1024));
  if (status != VK_SUCCESS) return status;
  VKRHANDLE memory = V_RedirectedOpenA(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
  // BuildCompoundFile closes the memory handle itself, whether it succeeds or fails, so it is not
  // closed here.
  status = memory == -1 ? VK_ERR_NO_MEMORY : BuildCompoundFile(memory, workbook);
  void* bytes = nullptr;
  int64_t size = 0, capacity = 0;
  // Runs after a failure too, because it ends the redirection and hands over the buffer that is
  // freed below.
  V_StopRedirectToBuffer(redirect, &bytes, &size, &capacity);
  if (status == VK_SUCCESS && (!bytes || size <= 0)) status = VK_ERR_FILE_WRITE;
  if (status == VK_SUCCESS) {
    VKRHANDLE out = V_RedirectedOpenUTF8(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (out == -1) {
      status = V_OsGetLastError(VK_ERR_FILE_OPEN);
    } else {
      if (V_RedirectedWriteBig(out, bytes, size) != size) status = V_OsGetLastError(VK_ERR_FILE_WRITE);
      // Closing can report a write error that came late, so it is checked as well, but it doesn't
      // replace an earlier error.
      if (V_RedirectedClose(out) != VK_SUCCESS && status == VK_SUCCESS) status = V_OsGetLastError(VK_ERR_FILE_WRITE);
    }
  }
  if (bytes) V_GlobalFree(bytes);
  return status;
}

// Puts the workbook into a compound file as its one stream, and takes over the handle: it is
// closed on every path. The first error is the one returned.
int BuildCompoundFile(VKRHANDLE handle, const std::vector<uint8_t>& workbook) {
  CfbFile* file = nullptr;
  CfbFile_NewFromHandleMode(&file, handle, CfbDocKind::Spreadsheet);
  int status = VK_SUCCESS;
  if (!file) {
    status = VK_ERR_NO_MEMORY;
  } else {
    V_ResourceAdd(4, file, __LINE__, __FILE__);
    if (!CfbFile_OpenPtr(&file, true, true)) {
      status = VK_ERR_FILE_CREATE;  // no storage, no workbook: never a success
    } else {
      CfbStream* stream = nullptr;
      // Spreadsheet readers look for BIFF8 data under this stream name.
      CfbFile_OpenStreamTo(&stream, &file, "Workbook", true, 0);
      if (!stream) {
        status = VK_ERR_FILE_CREATE;
      } else {
        if (CfbStream_WriteIfOpen(stream, workbook.data(), workbook.size()) != workbook.size())
          status = VK_ERR_FILE_WRITE;
        // The stream is released before the file that holds it is flushed and closed.
        CfbStream_Free(stream);
      }
      if (status == VK_SUCCESS) {
        // Both the flush and the file's own result must be good, as an accepted stream write
        // doesn't prove that the container is complete.
        if (!CfbFile_Flush(&file) || CfbFile_Result(&file) != CfbResult::Ok) status = VK_ERR_FILE_WRITE;
      }
      CfbFile_Close(&file);
    }
    V_ResourceRemove(4, file, __LINE__, __FILE__);
    CfbFile_Delete(&file);
  }
  if (V_RedirectedClose(handle) != VK_SUCCESS && status == VK_SUCCESS) status = V_OsGetLastError(VK_ERR_FILE_WRITE);
  return status;
}

// Drops the document without writing it. XlsFinish deletes the state too, so a document may go
// through only one of the two.
int XlsFree(void* data) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  delete Self(data);
  return VK_SUCCESS;
}

// Sets *slot only on success, so a failed start leaves the caller nothing to free.
int XlsBeginDocument(void** slot, const char* path, int, DocWriterSettings* settings) {
  if (!slot || !settings) return VK_ERR_INVALID_PARAMETER;
  if (!path || !*path) return VK_ERR_INVALID_PARAMETER;
  auto* s = new (std::nothrow) XlsWriterState;
  if (!s) return VK_ERR_NO_MEMORY;
  s->drawText = settings->bDrawText;
  s->drawImages = settings->bDrawImages;
  s->drawShapes = settings->bDrawShapes;
  // Opening the target now reports a path that can't be created before any page is processed. It
  // also empties an existing file, which stays empty until XlsFinish writes the workbook.
  VKRHANDLE probe = V_RedirectedOpenUTF8(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (probe == -1) {
    delete s;
    return VK_ERR_FILE_CREATE;
  }
  V_RedirectedClose(probe);
  s->path = path;
  WriteGlobalsHeader(s->globals);
  *slot = s;
  return VK_SUCCESS;
}

// Ends the previous page's sheet and starts a new one; no separate end-of-page call is needed.
// Here and in the drawing calls, running out of memory becomes a status code instead of an
// exception leaving the writer.
int XlsBeginPage(void* data, DOCWRTPAGEPROP* page, int xResolution, int yResolution) {
  XlsWriterState* s = Self(data);
  if (!s || !page) return VK_ERR_INVALID_PARAMETER;
  try {
    EndSheet(s);
    s->xResolution = xResolution > 0 ? xResolution : 96;
    s->yResolution = yResolution > 0 ? yResolution : 96;
    // At 200 dpi this is 35, cut from 35.4. XlsText uses it to decide whether text is still on the
    // row, but divides by the uncut value when counting rows.
    s->rowHeight = static_cast<int>(s->yResolution / 96.0 * 17);
    if (s->rowHeight < 1) s->rowHeight = 1;
    StartSheet(s);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Adds a piece of text to the pending cell or opens a cell in a later row. Text joins when it lies
// less than a row height below the line that opened the row and belongs to the same zone. A cell
// is written only when the next one opens or the sheet ends, so its text, runs and height can
// still grow.
int XlsText(void* data, const wchar_t* text, LOGFONT* font, const char*, LOGPEN* colour, LOGBRUSH*, double*, double x,
            double y, double, double, double advanceWidth, double, int, int, int flags) {
  XlsWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!s->drawText || !text || !text[0] || !font) return VK_SUCCESS;
  if (!s->sheetOpen) return VK_ERR_NO_OUTPUT;
  try {
    LOGFONT f = *font;
    if (f.lfWeight != 700) f.lfWeight = 400;
    XlsFont xlsFont = FontOf(s, f, colour ? colour->lopnColor : 0);
    uint16_t fontIndex = s->tables.FontIndex(xlsFont);
    double d = y - s->firstY;
    // Text above the row's first line is measured from the top of the page instead. Rows still
    // never go back.
    if (d < 0) {
      s->firstY = 0;
      d = y;
    }
    size_t length = std::wcslen(text);
    std::vector<uint16_t> units = XlsUtf32ToUtf16(text, length);
    // A recognised zone's text never joins the cell of another zone, however
    // level the two stand: it takes the next row.
    const int32_t block = TxtOrg_BlockOfFlags(flags);
    const bool otherBlock = s->cellOpen == 0 && block != s->cellBlock;
    bool join = d < s->rowHeight && s->cellOpen == 0 && !otherBlock;
    bool otherLine = false;
    if (!join) {
      // At 96 dpi with firstY 100, text at y = 151 has d = 51 and moves (51 - 17) / 17 + 1 = 3
      // rows down. On a new sheet currentRow is -1, so y = 34 moves 2 rows, to row 1.
      int32_t row;
      if (d >= s->rowHeight)
        row = s->currentRow + static_cast<int32_t>((d - s->rowHeight) / (s->yResolution / 96.0 * 17) + 1.0);
      else
        row = s->currentRow < 0 ? 0 : s->currentRow;
      // Another zone at the same level would otherwise get the current row again and overwrite its
      // cell.
      if (otherBlock && row <= s->currentRow) row = s->currentRow + 1;
      if (row > static_cast<int32_t>(kMaxRow)) row = kMaxRow;
      if (row == s->currentRow && s->cellOpen == 0) {
        join = true;  // past the last row every further line joins it
        otherLine = true;
      } else {
        // The old cell must be written while cellRow, cellFont and cellHeight still describe it.
        WriteCell(s);
        s->currentRow = row;
        s->cellRow = static_cast<uint32_t>(std::max(row, 0));
        s->firstY = static_cast<int32_t>(y);
        s->cellOpen = 0;
        s->cellFont = fontIndex;
        s->cellHeight = xlsFont.height;
        // The first run always starts at 0 with the cell's own font.
        s->runs.push_back({0, fontIndex});
        s->cellText = text;
        s->cellUnits = units;
        s->cellBlock = block;
      }
    }
    if (join) {
      s->cellHeight = std::max(s->cellHeight, xlsFont.height);  // the row holds its largest text
      // Distance from the end of the previous piece to the start of this one.
      double gap = x - (s->lastX + s->lastAdvance);
      // The run starts before any blank added below, so that blank takes the new font. Beyond the
      // cell limit no run is added, which also keeps the position within 16 bits.
      if (s->cellUnits.size() < kMaxCellUnits) s->runs.push_back({static_cast<uint16_t>(s->cellUnits.size()), fontIndex});
      // Recognised runs of one line say whether a blank parts them; their
      // fitted widths leave gaps inside words too.
      const int join = (flags & 4) && (s->lastFlags & 4) && !otherLine ? DocWriter_RunJoin(s->lastFlags) : -1;
      // The recognised answer wins where there is one; otherwise a gap or a new line calls for a
      // blank. After a piece at x = 100 with advance 50, text at 153 leaves a gap of 3 and gets
      // one.
      const bool blank = join >= 0 ? join == 1 : (gap > 0 || otherLine);
      // No blank is added where either side already has one.
      if (blank && s->lastChar != L' ' && text[0] != L' ') {
        s->cellText += L' ';
        s->cellUnits.push_back(0x20);
      }
      s->cellText += text;
      s->cellUnits.insert(s->cellUnits.end(), units.begin(), units.end());
    }
    s->lastX = x;
    s->lastY = y;
    s->lastAdvance = advanceWidth;
    s->lastChar = text[length - 1];
    s->lastFlags = flags;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Line colour, width and dash style for a shape. A missing pen, or a style above 4, gives width 0.
std::vector<XlsProperty> LineProperties(const LOGPEN* pen) {
  if (pen && pen->lopnStyle <= 4) {
    int32_t width = pen->lopnWidth.x >= 1 ? pen->lopnWidth.x : std::max<int32_t>(pen->lopnWidth.y, 1);
    // Widths are in EMU, 914400 to the inch: at 96 pixels to the inch, 2 pixels give 19050.
    return {{0x01C0, pen->lopnColor & 0xFFFFFF},
            {0x01CB, static_cast<uint32_t>(width * 914400 / 96)},
            {0x01CE, pen->lopnStyle}};
  }
  return {{0x01C0, pen ? pen->lopnColor & 0xFFFFFF : 0}, {0x01CB, 0}};
}

int XlsLine(void* data, const VK_POINT* from, const VK_POINT* to, const LOGPEN* pen) {
  XlsWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!s->drawShapes || !from || !to) return VK_SUCCESS;
  if (!s->sheetOpen) return VK_ERR_NO_OUTPUT;
  try {
    // Properties are listed by rising id, so those of the line, from 0x01C0 on, are added last
    // here and in XlsEllipse.
    std::vector<XlsProperty> p = {{0x007F, 0x01FB0080}, {0x00BF, 0x00040004}};
    for (const XlsProperty& l : LineProperties(pen)) p.push_back(l);
    s->drawing.AddShape(20, 1, p, from->x, from->y, to->x, to->y);
    s->anyShapes = true;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int XlsEllipse(void* data, const VK_POINT* centre, uint32_t rx, uint32_t ry, const LOGPEN* pen,
               const LOGBRUSH* brush) {
  XlsWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!s->drawShapes || !centre) return VK_SUCCESS;
  if (!s->sheetOpen) return VK_ERR_NO_OUTPUT;
  try {
    std::vector<XlsProperty> p = {{0x007F, 0x01FB0080}, {0x00BF, 0x00040004}};
    // Brush style 1 is the hollow brush. It and a missing brush switch the fill off explicitly
    // instead of leaving it to the default.
    if (brush && brush->lbStyle != 1)
      p.push_back({0x0181, brush->lbColor & 0xFFFFFF});
    else
      p.push_back({0x01BF, 0x00100000});
    for (const XlsProperty& l : LineProperties(pen)) p.push_back(l);
    int x = centre->x, y = centre->y, w = static_cast<int>(rx), h = static_cast<int>(ry);
    // The radii reach out from the centre: centre (100, 80) with radii 30 and 20 gives the box
    // from (70, 60) to (130, 100).
    s->drawing.AddShape(3, 3, p, x - w, y - h, x + w, y + h);
    s->anyShapes = true;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Rectangles are accepted but add nothing to the sheet.
int XlsRectangle(void* data, const VK_POINT*, const VK_POINT*, const LOGPEN*, const LOGBRUSH*) {
  return data ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

// Encodes the bitmap as JPEG, stores it in the workbook's drawing group and places a picture shape
// on the current sheet.
int XlsBitmap(void* data, const VK_RECT* r, BITMAPHANDLE* bitmap, float) {
  XlsWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!s->drawImages) return VK_SUCCESS;
  if (!r || !bitmap) return VK_ERR_INVALID_PARAMETER;
  if (!s->sheetOpen) return VK_ERR_NO_OUTPUT;
  void* memory = nullptr;
  uint64_t size = 0;
  int status = V_SaveBitmapMemoryA(&memory, bitmap, VK_FMT_JPEG, 24, 20, &size);
  if (status != VK_SUCCESS) {
    if (memory) V_GlobalFree(memory);
    return status;
  }
  const auto* bytes = static_cast<const uint8_t*>(WinGlobalLock(memory));
  try {
    // A failed lock takes the same way out as a failed allocation, which frees the memory.
    if (!bytes) throw std::bad_alloc();
    s->group.AddJpeg(bytes, static_cast<size_t>(size));
    WinGlobalUnlock(memory);
    V_GlobalFree(memory);
    // Cleared so that the handler below doesn't free the block again if AddShape throws. The group
    // has its own copy of the data by then.
    memory = nullptr;
    // Pictures are numbered from 1, so the count right after adding is the new picture's number.
    // The 0x4000 bit marks the property value as such a number.
    uint32_t picture = static_cast<uint32_t>(s->group.PictureCount());
    s->drawing.AddShape(75, 8, {{0x007F, 0x01FB0080}, {0x00BF, 0x00040004}, {0x0104 | 0x4000, picture}}, r->left,
                        r->top, r->right, r->bottom);
  } catch (const std::bad_alloc&) {
    if (memory) V_GlobalFree(memory);
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Assembles the workbook, writes the file and deletes the state, on failure as well, so the caller
// must not use the document afterwards.
int XlsFinish(void* data, int) {
  XlsWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  int status = VK_SUCCESS;
  try {
    // A workbook needs a sheet: a document without pages gets an empty one.
    if (s->sheetOffsets.empty() && !s->sheetOpen) StartSheet(s);
    EndSheet(s);
    StreamIO& g = s->globals;
    // The tables go out only after EndSheet, because the last pending cell may still add a format.
    s->tables.WriteFonts(g);
    s->tables.WriteXfs(g);
    std::vector<size_t> positions;
    for (size_t i = 0; i < s->sheetOffsets.size(); ++i) {
      std::string name = "Sheet" + std::to_string(i);
      Bytes d;
      d.U32(0).U8(0).U8(0).U8(static_cast<uint32_t>(name.size())).U8(1);
      for (char c : name) d.U16(static_cast<uint8_t>(c));
      // The sheet's position is the first field of the record data, 4 bytes past the record
      // header. It is written as 0 for now.
      positions.push_back(g.Size() + 4);
      g.Record(0x0085, d.v);
    }
    if (s->group.PictureCount() > 0 || s->anyShapes) s->group.Write(g, s->shapeCounter);
    s->sst.Write(g);
    Eof(g);
    // Sheet positions count from the start of the workbook stream, so they can be filled in only
    // when the globals are complete. With 1500 bytes of globals, a sheet at 800 within sheets
    // starts at 2300. Nothing may be added between this loop and the sheets.
    for (size_t i = 0; i < positions.size(); ++i)
      g.Patch32(positions[i], static_cast<uint32_t>(g.Size() + s->sheetOffsets[i]));
    g.Put(s->sheets.bytes);
    status = WriteCompoundFile(s->path, g.bytes);
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  }
  delete s;
  return status;
}

// The braces zero the table first, so operations not set here stay null.
DocWriterFunctionTable MakeRow() {
  DocWriterFunctionTable row{};
  row.pWriterBeginDocument = XlsBeginDocument;
  row.pWriterEndDocument = XlsFinish;
  row.pWriterFreeDocument = XlsFree;
  row.pWriterBeginPage = XlsBeginPage;
  row.pWriterLine = XlsLine;
  row.pWriterEllipse = XlsEllipse;
  row.pWriterRectangle = XlsRectangle;
  row.pWriterText = XlsText;
  row.pWriterBitmap = XlsBitmap;
  return row;
}

}  // namespace

// The table is built on the first call and lives as long as the program, so the caller must not
// free it.
const DocWriterFunctionTable* XlsWriterRow() {
  static const DocWriterFunctionTable row = MakeRow();
  return &row;
}
