#include "TxtWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "DocWrt/TxtOrg.h"
#include "DocWrt/WriterFunctionTable.h"
#include "DocWrt/WriterMeasure.h"
#include "DocWrt/WriterSettings.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "DocWrt/Wide2Utf8.h"

namespace {

enum TextType : int32_t { kAnsi = 0, kUtf16Le = 1, kUtf16Be = 2, kUtf8 = 3 };

// Pending output is handed to the file once it grows past this.
constexpr size_t kFlushBytes = 64 * 1024;

struct TxtWriterState {
  VKRHANDLE file = -1;
  uint32_t pageCount = 0;
  int32_t begun = 0;
  TxtOrg items;
  int32_t xResolution = 96;
  int32_t yResolution = 96;
  int32_t type = kAnsi;
  int32_t addPageNumber = 0;
  int32_t addPageBreak = 0;
  uint32_t optionFlags = 0;
  STATUSCALLBACK statusCallback = nullptr;
  void* statusUserData = nullptr;
  int32_t rightToLeft = 0;
  int32_t measure = 0;
  vkdrw::Engine* engine = nullptr;
  MeasureFontCache fonts;
  std::string pending;  // encoded bytes not yet written
  std::wstring scratch;
};

void AppendUnit(std::string& out, uint16_t unit, bool bigEndian) {
  char low = static_cast<char>(unit & 0xFF);
  char high = static_cast<char>(unit >> 8);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

void AppendUtf16(std::string& out, uint32_t c, bool bigEndian) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x10000) {
    AppendUnit(out, static_cast<uint16_t>(c), bigEndian);
  } else {
    // Characters beyond the basic plane as surrogate pairs, not cut to 16 bits.
    c -= 0x10000;
    AppendUnit(out, static_cast<uint16_t>(0xD800 | (c >> 10)), bigEndian);
    AppendUnit(out, static_cast<uint16_t>(0xDC00 | (c & 0x3FF)), bigEndian);
  }
}

int Flush(TxtWriterState* s) {
  size_t at = 0;
  while (at < s->pending.size()) {
    size_t left = s->pending.size() - at;
    int32_t chunk = left > 0x40000000 ? 0x40000000 : static_cast<int32_t>(left);
    if (V_RedirectedWrite(s->file, s->pending.data() + at, chunk) != chunk) {
      s->pending.clear();
      return V_OsGetLastError(VK_ERR_FILE_WRITE);
    }
    at += static_cast<size_t>(chunk);
  }
  s->pending.clear();
  return VK_SUCCESS;
}

// Encodes text in the document's type (right-to-left runs in visual order).
int WriteString(TxtWriterState* s, const wchar_t* text, size_t length) {
  if (length == 0) return VK_SUCCESS;
  const wchar_t* from = text;
  if (s->type != kAnsi) {
    s->scratch.assign(text, length);
    TxtVisualOrder(&s->scratch[0], length, s->rightToLeft != 0);
    from = s->scratch.data();
  }
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(from[i]);
    if (s->type == kUtf16Le || s->type == kUtf16Be)
      AppendUtf16(s->pending, c, s->type == kUtf16Be);
    else
      AppendUtf8(s->pending, c);  // the system code page is UTF-8 here
  }
  return s->pending.size() >= kFlushBytes ? Flush(s) : VK_SUCCESS;
}

int WriteString(TxtWriterState* s, const wchar_t* text) { return WriteString(s, text, std::wcslen(text)); }

int WriteSpaces(TxtWriterState* s, int count) {
  static const wchar_t kSpaces[] = L"                                ";
  while (count > 0) {
    int n = count > 32 ? 32 : count;
    int status = WriteString(s, kSpaces, static_cast<size_t>(n));
    if (status != VK_SUCCESS) return status;
    count -= n;
  }
  return VK_SUCCESS;
}

double FontHeightPoints(const TxtWriterState* s, const LOGFONT& font) {
  return std::fabs(static_cast<double>(font.lfHeight)) * 72.0 / (s->yResolution > 0 ? s->yResolution : 96);
}

bool NewLine(const TxtWriterState* s, const TxtOrgItem& item, const TxtOrgItem& next);

// The page's usual distance between the baselines of two lines (the median
// of its line steps), 0 when it has fewer than two lines.
int UsualLineStep(TxtWriterState* s, double* step) {
  *step = 0;
  std::vector<double> steps;
  TxtOrgItem item, next;
  int status = s->items.CheckTempFontItem(0, &item);
  for (uint32_t i = 0; status == VK_SUCCESS && i + 1 < s->items.Count; ++i, item = next) {
    status = s->items.CheckTempFontItem(i + 1, &next);
    if (status == VK_SUCCESS && NewLine(s, item, next))
      steps.push_back(std::fabs(static_cast<double>(next.nLineY) - item.nLineY));
  }
  if (status != VK_SUCCESS || steps.empty()) return status;
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  *step = steps[steps.size() / 2];
  return VK_SUCCESS;
}

// Blank lines that stand for the space between two lines: one for each
// usual line step the space holds beyond the first, so a paragraph's space
// (half a line or more) gives one. Measured against the page's own line
// spacing, it holds at every resolution and for double-spaced text.
int BlankLinesBetween(const TxtOrgItem& line, const TxtOrgItem& next, double usualStep) {
  if (usualStep <= 0) return 0;
  const double steps = std::fabs(static_cast<double>(next.nLineY) - line.nLineY) / usualStep;
  const double blank = std::floor(steps - 0.5);
  return blank <= 0 ? 0 : blank >= 200 ? 200 : static_cast<int>(blank);
}

// The next item starts a line when it sits half a font height or more
// away from this one.
bool NewLine(const TxtWriterState* s, const TxtOrgItem& item, const TxtOrgItem& next) {
  return std::fabs(next.dY - item.dY) > FontHeightPoints(s, item.Font) / 10.0 * 5.0;
}

// Writes the page whose items are collected (1-based number).
int WritePage(TxtWriterState* s, uint32_t number) {
  int status = VK_SUCCESS;
#define TXT_TRY(call)             \
  if ((status = (call)) != VK_SUCCESS) return status
  // Pages are kept apart by a blank line (or a form feed), not run together.
  if (number > 1) TXT_TRY(WriteString(s, s->addPageBreak ? L"\r\n\f\r\n" : L"\r\n\r\n"));
  if (s->addPageNumber) {
    wchar_t label[32];
    std::swprintf(label, 32, L"[Page %u]\r\n", number);
    TXT_TRY(WriteString(s, label));
  }
  TXT_TRY(s->items.Organize());
  double usualStep = 0;
  TXT_TRY(UsualLineStep(s, &usualStep));

  double cw = 1.0;
  if (s->measure && s->engine) {
    MeasureFont courier(s->engine, "Courier New", 0, 8.0);
    double space = courier.Advance(L' ', 72.0);
    if (courier.Ok() && space > 0) cw = space;
  }
  if (s->items.Count == 0) return Flush(s);

  const bool formatted = !(s->optionFlags & DOCWRT_TXTOPT_UNFORMATTED);
  double cursor = 0;
  bool lineStart = true;
  TxtOrgItem item;
  TXT_TRY(s->items.CheckTempFontItem(0, &item));
  for (uint32_t i = 0; i < s->items.Count; ++i) {
    const wchar_t* text = item.pszText ? item.pszText : L"";
    size_t length = std::wcslen(text);
    if (length > 0) {
      size_t leading = 0;
      while (leading < length && text[leading] == L' ') ++leading;
      int gap = static_cast<int>((leading * item.dMaxGap + item.dX - cursor) / cw + 0.5);
      int separator = 0;
      if (gap < 1) {
        separator = 1;
        cursor += cw;
      } else if (gap <= 398) {
        separator = gap;
        cursor += gap * cw;
      }
      if (formatted) {
        TXT_TRY(WriteSpaces(s, separator));
      } else if (!lineStart && leading == 0) {
        TXT_TRY(WriteSpaces(s, 1));
      }
      size_t end = length;
      if (length > 1)
        while (end > leading && text[end - 1] == L' ') --end;
      TXT_TRY(WriteString(s, text + leading, end - leading));
      cursor += static_cast<double>(length - leading) * cw;
    }
    if (i + 1 == s->items.Count) break;
    TxtOrgItem next;
    TXT_TRY(s->items.CheckTempFontItem(i + 1, &next));
    lineStart = false;
    // A recognised zone's lines never run on into the next zone's, however
    // close in height they stand: a tall heading's half height spans the
    // first line of the block beside it, whose position may even lie within
    // half the body's height of the heading's. Formatted output keeps the
    // zones a blank line apart.
    const bool newBlock = s->items.StartsBlock(i + 1);
    if (newBlock || NewLine(s, item, next)) {
      TXT_TRY(WriteString(s, L"\r\n"));
      // A zone that starts higher up (the next column's top) is no gap; a
      // zone level with a tall line beside it keeps its distance.
      int blank = newBlock && next.dY < item.dY ? 0 : BlankLinesBetween(item, next, usualStep);
      if (newBlock && formatted && blank < 1) blank = 1;
      for (int k = 0; k < (formatted ? blank : std::min(blank, 1)); ++k) TXT_TRY(WriteString(s, L"\r\n"));
      cursor = 0;
      lineStart = true;
    }
    item = next;
  }
#undef TXT_TRY
  return Flush(s);
}

void FreeState(TxtWriterState* s) {
  s->items.Free(1);
  if (s->file != -1) V_RedirectedClose(s->file);
  s->fonts.Clear();
  if (s->engine) V_Drw_Destroy(s->engine);
  delete s;
}

int TxtFree(void* data) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  FreeState(static_cast<TxtWriterState*>(data));
  return VK_SUCCESS;
}

int TxtBeginDocument(void** slot, const char* path, int, DocWriterSettings* settings) {
  if (!slot || !settings) return VK_ERR_INVALID_PARAMETER;
  auto* s = new (std::nothrow) TxtWriterState;
  if (!s) return VK_ERR_NO_MEMORY;
  *slot = s;
  s->file = DocWriter_CreateOutputFile(path);
  if (s->file == -1) return VK_ERR_FILE_CREATE;
  s->begun = 1;
  s->type = settings->Text.Type >= kAnsi && settings->Text.Type <= kUtf8 ? settings->Text.Type : kAnsi;
  s->addPageNumber = settings->Text.bAddPageNumber;
  s->addPageBreak = settings->Text.bAddPageBreak;
  s->optionFlags = settings->uMode;
  s->statusCallback = settings->Text.Status.pfnStatus;
  s->statusUserData = settings->Text.Status.pUserData;
  s->measure = settings->Office.bMeasureText == 1;
  switch (s->type) {
    case kUtf16Le: s->pending.assign("\xFF\xFE", 2); break;
    case kUtf16Be: s->pending.assign("\xFE\xFF", 2); break;
    case kUtf8: s->pending.assign("\xEF\xBB\xBF", 3); break;
    default: break;
  }
  int status = Flush(s);
  if (status != VK_SUCCESS) return status;
  if (s->measure) {
    status = V_Drw_Create(V_Drw_GetDefaultEngine(), &s->engine);
    if (status != VK_SUCCESS) {
      s->engine = nullptr;
      return status;
    }
  }
  return VK_SUCCESS;
}

int TxtBeginPage(void* data, DOCWRTPAGEPROP* page, int xResolution, int yResolution) {
  auto* s = static_cast<TxtWriterState*>(data);
  if (!s || !page) return VK_ERR_INVALID_PARAMETER;
  if (!s->begun) return VK_ERR_NO_OUTPUT;
  if (s->pageCount++ != 0) {
    int status = WritePage(s, s->pageCount - 1);
    s->items.Free(1);
    if (status != VK_SUCCESS) return status;
  }
  const VK_RECT& r = page->PageDimensions;
  s->items.Init(static_cast<uint32_t>(xResolution), yResolution, static_cast<uint32_t>(r.right - r.left + 1));
  s->xResolution = xResolution > 0 ? xResolution : 96;
  s->yResolution = yResolution > 0 ? yResolution : 96;
  return VK_SUCCESS;
}

int TxtFinish(void* data, int) {
  auto* s = static_cast<TxtWriterState*>(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!s->begun) return VK_ERR_NO_OUTPUT;
  int status = s->pageCount > 0 ? WritePage(s, s->pageCount) : Flush(s);
  // Closed on every path: a failed page must not keep the file open.
  if (V_RedirectedClose(s->file) != VK_SUCCESS && status == VK_SUCCESS) status = V_OsGetLastError(VK_ERR_FILE_WRITE);
  s->file = -1;
  FreeState(s);
  return status;
}

int TxtAddText(void* data, const wchar_t* text, LOGFONT* font, const char* faceName, LOGPEN* colour, LOGBRUSH* extra,
               double*, double x, double y, double naturalWidth, double spaceWidth, double advanceWidth, double,
               int flagsG, int, int flagsH) {
  auto* s = static_cast<TxtWriterState*>(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!s->begun) return VK_ERR_NO_OUTPUT;
  if (!text || !text[0] || !font) return VK_SUCCESS;
  TxtOrgItem item;
  std::memset(&item, 0, sizeof item);
  if (flagsG & 0x100) s->rightToLeft = 1;
  double ascent = 0;
  if (s->measure && s->engine)
    if (const MeasureFont* measuring = s->fonts.Get(s->engine, *font, s->yResolution))
      ascent = measuring->Ascent(s->yResolution);
  if (flagsG & 0x18) {
    item.nLineY = static_cast<int32_t>(y);
    y -= ascent;
  } else {
    item.nLineY = static_cast<int32_t>(ascent + y);
  }
  double toPointsX = 72.0 / s->xResolution;
  double toPointsY = 72.0 / s->yResolution;
  item.dX = x * toPointsX;
  item.dY = y * toPointsY;
  const char* face = faceName ? faceName : font->lfFaceName;
  TxtOrg_SetFaceName(item, face);
  item.Font = *font;
  if (colour) item.Pen = *colour;
  if (extra) item.Brush = *extra;
  double advance = advanceWidth * toPointsY;
  double natural = naturalWidth * toPointsY;
  item.dMaxGap = (flagsH & 4) ? spaceWidth * toPointsY : spaceWidth;
  double ratio = natural != 0 ? advance / natural * 100.0 : 100.0;
  if (ratio > 900) {
    advance = natural;
    ratio = 100;
  }
  item.dWidth = advance;
  item.dScale = ratio;
  item.pszText = TxtOrg::NewText(text);
  if (!item.pszText) return VK_ERR_NO_MEMORY;
  s->items.SetBlockFromFlags(flagsH);
  return s->items.AddItem(&item, 1);
}

int TxtSetStatusCallback(void* data, STATUSCALLBACK callback, void* userData) {
  auto* s = static_cast<TxtWriterState*>(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  s->statusCallback = callback;
  s->statusUserData = userData;
  return VK_SUCCESS;
}

DocWriterFunctionTable MakeRow() {
  DocWriterFunctionTable row{};
  row.pWriterBeginDocument = TxtBeginDocument;
  row.pWriterEndDocument = TxtFinish;
  row.pWriterFreeDocument = TxtFree;
  row.pWriterBeginPage = TxtBeginPage;
  row.pWriterText = TxtAddText;
  row.pWriterSetStatusCallback = TxtSetStatusCallback;
  return row;
}

}  // namespace

const DocWriterFunctionTable* TxtWriterRow() {
  static const DocWriterFunctionTable row = MakeRow();
  return &row;
}
