// RTF as an output format of the writer engine: the page loop, positioned
// text collected per page and written as frames or flowing paragraphs, and
// shapes and pictures handed to the RTF document object.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "DocWrt/TxtOrg.h"
#include "DocWrt/WriterFunctionTable.h"
#include "DocWrt/WriterMeasure.h"
#include "DocWrt/WriterSettings.h"
#include "RtfDocumentWriter.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

// Holds all that one document in progress needs. Text is collected in horizontal and vertical and
// written when the next page begins or the document ends. Both resolutions are divisors and must
// stay above zero; RtfBeginPage puts in 96 for anything else.
struct RtfWriterState {
  RtfDocumentWriter* document = nullptr;
  bool firstPagePending = true;
  DocWriterSettings settings;
  TxtOrg horizontal;
  TxtOrg vertical;
  int32_t xResolution = 96;
  int32_t yResolution = 96;
  uint32_t pageWidth = 0;
  int32_t shapesSuppressed = 0;
  bool framed = false;
  STATUSCALLBACK statusCallback = nullptr;
  void* statusUserData = nullptr;
  bool measure = false;
  // Stays null unless text is measured; owned here and destroyed by FreeState.
  vkdrw::Engine* engine = nullptr;
  MeasureFontCache fonts;
};

RtfWriterState* Self(void* data) { return static_cast<RtfWriterState*>(data); }

// Clears the cached fonts before the engine they were obtained with, and takes the document off
// the resource list before deleting it. It deletes s as well, so the caller's handle is dead
// afterwards.
void FreeState(RtfWriterState* s) {
  s->horizontal.Free(1);
  s->vertical.Free(1);
  s->fonts.Clear();
  if (s->engine) V_Drw_Destroy(s->engine);
  if (s->document) {
    V_ResourceRemove(4, s->document, __LINE__, __FILE__);
    delete s->document;
  }
  delete s;
}

// Drops the document without finishing it: collected text is not written, and the document's
// destructor removes the temporary body file.
int RtfFree(void* data) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  FreeState(Self(data));
  return VK_SUCCESS;
}

// Goes by the high byte of the character: U+05D0 lies in page 05 and counts as right-to-left. The
// test against 0xFFFF is needed because the mask drops higher bits, and U+10641 would otherwise
// pass as page 06.
bool IsRightToLeft(wchar_t c) {
  uint32_t page = (static_cast<uint32_t>(c) >> 8) & 0xFF;
  return static_cast<uint32_t>(c) <= 0xFFFF && (page == 0x05 || page == 0x06 || page == 0xFE);
}

// Runs of right-to-left characters arrive in visual order; each run (a
// word: runs end at spaces) is turned round.
void ReverseRuns(std::wstring& text) {
  size_t i = 0;
  while (i < text.size()) {
    if (!IsRightToLeft(text[i])) {
      ++i;
      continue;
    }
    // For two Latin letters followed by three Hebrew ones, i is 2 and end becomes 5, so only the
    // Hebrew letters are turned round.
    size_t end = i;
    while (end < text.size() && IsRightToLeft(text[end])) ++end;
    std::reverse(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(end));
    i = end;
  }
}

// Works on a copy, so the collected item keeps its order. Null text is written as an empty string.
int WriteItemText(RtfWriterState* s, const wchar_t* text, const RtfCharProps* props) {
  std::wstring copy = text ? text : L"";
  ReverseRuns(copy);
  return s->document->WriteText(copy.c_str(), props);
}

// Rounds to the nearest half point, RTF's unit for font sizes: 10.2 gives 20, 10.3 gives 21 and
// 10.8 gives 22.
int HalfPoints(double points) {
  int b = static_cast<int>(points);
  double f = points - b;
  return f <= 0.25 ? 2 * b : f <= 0.75 ? 2 * b + 1 : 2 * b + 2;
}

// lfHeight is in pixels of the page and is negative by convention when it means character height,
// hence the absolute value: -40 at 300 dpi is 9.6 points.
double FontPoints(const RtfWriterState* s, const LOGFONT& font) {
  return std::fabs(static_cast<double>(font.lfHeight)) * 72.0 / s->yResolution;
}

// Italic and bold are stated as on or off for each item, because in flowing text the state of the
// previous run would otherwise carry over. charStyle and shading need -1, since 0 would be written
// out.
RtfCharProps ItemProps(const TxtOrgItem& item, bool underlineAndStrike) {
  RtfCharProps p{};
  p.charStyle = -1;
  p.shading = -1;
  p.italic = item.Font.lfItalic ? 1 : 2;
  p.bold = item.Font.lfWeight > 699 ? 1 : 2;
  p.underline = underlineAndStrike && item.Font.lfUnderline ? 1 : 0;
  if (underlineAndStrike && item.Font.lfStrikeOut) p.strike = 1;
  return p;
}

// Gives each item a frame of its own at its place on the page, turned text first. StartFrame
// resets the formatting, so colour, font and properties are written anew inside each frame.
int WriteFramedPage(RtfWriterState* s) {
  if (s->horizontal.Count == 0) return VK_SUCCESS;
  RtfDocumentWriter* d = s->document;
  int status = VK_SUCCESS;
  TxtOrgItem item;
  for (uint32_t i = 0; i < s->vertical.Count && status == VK_SUCCESS; ++i) {
    if ((status = s->vertical.CheckTempFontItem(i, &item)) != VK_SUCCESS) break;
    int size = static_cast<int>(FontPoints(s, item.Font) + 0.5);
    double x = item.dX, y = item.dY;
    int direction = 5;
    // Escapement counts tenths of a degree, so 900 is text running upwards; its frame moves left
    // by one font size. The other kind that RtfText collects here, 2700, moves down instead.
    if (item.Font.lfEscapement == 900) {
      x -= size;
      direction = 4;
    } else {
      y += size;
    }
    RtfCharProps p = ItemProps(item, false);
    p.underline = -1;
    status = d->StartFrame(static_cast<int>(x), static_cast<int>(y), direction);
    if (status == VK_SUCCESS) status = d->SetColour(item.Pen.lopnColor);
    if (status == VK_SUCCESS) status = d->SetFont(item.Font, size * 2);
    if (status == VK_SUCCESS) status = WriteItemText(s, item.pszText, &p);
    if (status == VK_SUCCESS) status = d->EndParagraph();
  }
  if (status != VK_SUCCESS) return status;
  if ((status = s->horizontal.Organize()) != VK_SUCCESS) return status;
  double lastX = 0, lastY = 0, lastAdvance = 0;
  size_t lastLength = 0;
  for (uint32_t i = 0; i < s->horizontal.Count && status == VK_SUCCESS; ++i) {
    if ((status = s->horizontal.CheckTempFontItem(i, &item)) != VK_SUCCESS) break;
    double points = FontPoints(s, item.Font);
    int x = static_cast<int>(item.dX);
    // From 8 points up the frame sits one point higher: a dY of 100.6 gives 99, but 100 for
    // smaller text.
    int y = points >= 8 ? static_cast<int>(item.dY - 1) : static_cast<int>(item.dY);
    RtfCharProps p = ItemProps(item, true);
    // dScale is the width in percent of the natural width, and its distance from 100 becomes the
    // character spacing in twips. 110 gives 10, and 180 is held at 25.
    double expansion = std::max(-25.0, std::min(25.0, item.dScale - 100));
    p.expansionSwitch = 1;
    p.expansion = static_cast<int32_t>(expansion);
    status = d->StartFrame(x, y, 0);
    if (status == VK_SUCCESS) status = d->SetColour(item.Pen.lopnColor);
    if (status == VK_SUCCESS) status = d->SetFont(item.Font, HalfPoints(points));
    if (status == VK_SUCCESS) status = WriteItemText(s, item.pszText, &p);
    if (status == VK_SUCCESS) status = d->EndParagraph();
    lastX = x;
    lastY = y;
    lastLength = item.pszText ? std::wcslen(item.pszText) : 0;
    lastAdvance = item.dWidth;
  }
  if (status == VK_SUCCESS && lastLength > 0) {
    status = d->StartFrame(static_cast<int>(lastX + lastLength * lastAdvance), lastY, 0);
    if (status == VK_SUCCESS) status = d->WriteText(L"", nullptr);
    if (status == VK_SUCCESS) status = d->EndParagraph();
  }
  return status;
}

// Blanks' worth of gap between two recognised words of a line that is kept
// as a tab: columns inside one zone, not the gaps of a justified line.
constexpr int kRtfTabSpaces = 6;

// Where the next line of the recognised paragraph that starts at item
// first begins, when it begins left of the first line (an indented first
// line); -1 when the paragraph has one line or the next begins no further left.
double ContinuationX(RtfWriterState* s, uint32_t first) {
  TxtOrgItem start, item, next;
  // An nUser3 of 4 is the mark RtfText puts on recognised text; anything else has no paragraph
  // marks to go by.
  if (s->horizontal.CheckTempFontItem(first, &start) != VK_SUCCESS || start.nUser3 != 4) return -1;
  item = start;
  for (uint32_t k = first + 1; k < s->horizontal.Count; ++k) {
    // The next zone's lines are no part of this paragraph.
    if (s->horizontal.Items[k].nBlock != s->horizontal.Items[first].nBlock) return -1;
    if (s->horizontal.CheckTempFontItem(k, &next) != VK_SUCCESS || next.nUser3 != 4) return -1;
    // Items whose nLineY differ by at most 3 share a line: after 500, 503 is the same line and 504
    // the next. The comparison is with the neighbour, not with the first item, so a slightly
    // sloping line holds together.
    if (std::abs(next.nLineY - item.nLineY) > 3) {
      if (item.nUser2 & 1) return -1;  // the paragraph ends with its first line
      return next.dX < start.dX ? next.dX : -1;
    }
    item = next;
  }
  return -1;
}

// A paragraph's indents: its lines from the left of its second line, its
// first line indented as far as the page shows.
void Indents(RtfWriterState* s, uint32_t first, double x, RtfParaProps* para) {
  // With x at 90 and the second line at 72, the left indent is 1440 twips and the first line adds
  // 360. Without a second line further left, x alone gives 1800, and firstIndent keeps the value
  // the caller put there.
  const double continuation = ContinuationX(s, first);
  if (continuation < 0) {
    para->leftIndent = static_cast<int32_t>(x * 20);
    return;
  }
  para->leftIndent = static_cast<int32_t>(continuation * 20);
  para->firstIndent = static_cast<int32_t>((x - continuation) * 20);
}

// Writes each item and then looks at the next one to decide what goes between them: nothing,
// blanks, a tab, a line break or a new paragraph. item is the one just written, and lineStart is
// the left edge of its line, against which the next line is compared.
int WriteFlowPage(RtfWriterState* s) {
  if (s->horizontal.Count == 0) return VK_SUCCESS;
  RtfDocumentWriter* d = s->document;
  int status = s->horizontal.Organize();
  if (status != VK_SUCCESS) return status;
  TxtOrgItem item;
  if ((status = s->horizontal.CheckTempFontItem(0, &item)) != VK_SUCCESS) return status;
  RtfParaProps para{};
  Indents(s, 0, item.dX, &para);
  // The page margins are zero, so the distance from the top becomes space before the first
  // paragraph: 50 points gives 1000 twips. A position above the page counts as 0.
  para.spaceBefore = static_cast<int32_t>(std::max(static_cast<long>(item.dY * 20), 0L));
  if ((status = d->ParagraphStart(&para, true)) != VK_SUCCESS) return status;
  double lineStart = item.dX;
  for (uint32_t i = 0; i < s->horizontal.Count; ++i) {
    // Without a name here the font table would get an entry with no face.
    if (!item.Font.lfFaceName[0]) std::strcpy(item.Font.lfFaceName, "Times New Roman");
    double spaceWidth = item.dMaxGap;
    double width = item.dWidth;
    const MeasureFont* font = s->measure ? s->fonts.Get(s->engine, item.Font, s->yResolution) : nullptr;
    // Measuring only fills in widths that were passed as zero. Without a font a zero blank width
    // remains, and the gap below is then taken as 0.
    if (font) {
      if (spaceWidth == 0) spaceWidth = font->Advance(L' ', 72.0);
      double w = 0, h = 0;
      if (width == 0 && item.pszText && font->Measure(item.pszText, -1, 72.0, &w, &h)) width = w;
    }
    RtfCharProps p = ItemProps(item, true);
    if ((status = d->SetColour(item.Pen.lopnColor)) != VK_SUCCESS) return status;
    if ((status = d->SetFont(item.Font, static_cast<int>(2 * FontPoints(s, item.Font)))) != VK_SUCCESS) return status;
    if ((status = WriteItemText(s, item.pszText, &p)) != VK_SUCCESS) return status;
    if (i + 1 == s->horizontal.Count) break;
    TxtOrgItem next;
    if ((status = s->horizontal.CheckTempFontItem(i + 1, &next)) != VK_SUCCESS) return status;
    // A recognised zone never runs on into the next one's line or paragraph,
    // however level the two stand on the page.
    const bool sameBlock = !s->horizontal.StartsBlock(i + 1);
    if (sameBlock && std::abs(next.nLineY - item.nLineY) <= 3) {
      // The gap in blanks, rounded. An item at 100 with width 20, a next item at 130 and a blank
      // of 3 give 10 / 3 + 0.5, cut to 3, which is more than 2 and so becomes a tab.
      int gap = spaceWidth > 0 ? static_cast<int>((next.dX - (item.dX + width)) / spaceWidth + 0.5) : 0;
      // Stays at -1 unless both items are recognised text; then the measured gap decides.
      const int join = item.nUser3 == 4 && next.nUser3 == 4 ? DocWriter_RunJoin(item.nUser2) : -1;
      if (join >= 0) {
        // Recognised runs say whether a blank follows: fitted widths are no
        // guide, and a word read in two looks stays one word.
        if (join == 1)
          status = gap > kRtfTabSpaces ? d->Tab(static_cast<int>(next.dX)) : d->WriteText(L" ", nullptr);
      } else if (gap > 2)
        status = d->Tab(static_cast<int>(next.dX));
      else if (gap >= 1)
        status = d->WriteText(gap == 1 ? L" " : L"  ", nullptr);
    } else if (sameBlock && item.nUser3 == 4 && next.nUser3 == 4 && !(item.nUser2 & 1) &&
               next.dX - lineStart <= 10 * 72.0 / s->xResolution) {
      // Recognised lines that their paragraph marks keep together stay one
      // paragraph, unless the next one starts further right.
      status = d->LineBreak();
      // The edge moves on with each line, so a following line is compared with its neighbour and
      // not with the paragraph's first line.
      lineStart = next.dX;
    } else {
      lineStart = next.dX;
      RtfParaProps np{};
      const MeasureFont* nextFont = s->measure ? s->fonts.Get(s->engine, next.Font, s->yResolution) : nullptr;
      double d2 = next.nLineY - item.nLineY;
      if (font && nextFont && d2 >= 5) {
        // The blank space between this line's descent and the next line's ascent.
        double gap = d2 - (nextFont->Ascent(s->yResolution) + font->Descent(s->yResolution));
        // From pixels to twips, with overlapping lines counted as no space: a gap of 10 pixels at
        // 300 dpi gives 10 * 72 / 300 * 20 = 48.
        np.spaceBefore = static_cast<int32_t>(std::max(gap, 0.0) * 72.0 / s->yResolution * 20);
      }
      Indents(s, i + 1, next.dX, &np);
      status = d->ParagraphStart(&np, false);
    }
    if (status != VK_SUCCESS) return status;
    item = next;
  }
  return VK_SUCCESS;
}

int WritePageText(RtfWriterState* s) { return s->framed ? WriteFramedPage(s) : WriteFlowPage(s); }

// The slot is filled only once the document is open; failures before that release everything here.
// If creating the measuring engine fails, the error is returned with the state already in the
// slot, so the caller still has to free it.
int RtfBeginDocument(void** slot, const char* path, int, DocWriterSettings* settings) {
  if (!slot || !settings) return VK_ERR_INVALID_PARAMETER;
  auto* s = new (std::nothrow) RtfWriterState;
  if (!s) return VK_ERR_NO_MEMORY;
  s->document = new (std::nothrow) RtfDocumentWriter;
  if (!s->document) {
    delete s;
    return VK_ERR_NO_MEMORY;
  }
  // The entry is taken off again in FreeState, so from here on a failure must go through that
  // function and not through a plain delete.
  V_ResourceAdd(4, s->document, __LINE__, __FILE__);
  RtfHyperlinkOptions links{settings->Office.bDetectLinks, settings->Office.bColorLinks, settings->Office.rgbLinkColor,
                            settings->Office.bUnderlineLinks};
  int status = s->document->Open(path, &links);
  if (status != VK_SUCCESS) {
    FreeState(s);
    return status;
  }
  const char* metadata[10] = {settings->pszTitle,          settings->pszSubject,          settings->pszAuthor,
                              settings->Office.pszManager, settings->Office.pszCompany,   settings->Office.pszOperator,
                              settings->Office.pszCategory, settings->pszKeywords,         settings->Office.pszComments,
                              settings->Office.pszHyperlinkBase};
  // The document keeps these pointers and reads them in Finish, so the caller's strings have to
  // outlive the document.
  s->document->SetMetadata(metadata);
  // A shallow copy: strings that the settings point to remain the caller's.
  std::memcpy(&s->settings, settings, sizeof s->settings);
  s->framed = settings->Rtf.TextMode == 2;
  s->statusCallback = settings->Rtf.Status.pfnStatus;
  s->statusUserData = settings->Rtf.Status.pUserData;
  s->measure = settings->Office.bMeasureText == 1;
  *slot = s;
  if (s->measure) {
    status = V_Drw_Create(V_Drw_GetDefaultEngine(), &s->engine);
    // Keeps FreeState from destroying an engine that was never made.
    if (status != VK_SUCCESS) s->engine = nullptr;
    return status;
  }
  return VK_SUCCESS;
}

// Text is held back until its page is complete, so beginning a page writes the one before. Only
// then are the lists set up again and the new section started.
int RtfBeginPage(void* data, DOCWRTPAGEPROP* page, int xResolution, int yResolution) {
  RtfWriterState* s = Self(data);
  if (!s || !page) return VK_ERR_INVALID_PARAMETER;
  const VK_RECT& r = page->PageDimensions;
  uint32_t width = static_cast<uint32_t>(r.right - r.left + 1);
  double height = r.bottom - r.top;
  if (s->firstPagePending) {
    s->firstPagePending = false;
  } else {
    int status = WritePageText(s);
    // The lists are emptied before the status is tested, so the text of a page that failed is not
    // kept.
    s->horizontal.Free(1);
    s->vertical.Free(1);
    if (status != VK_SUCCESS) return status;
    if ((status = s->document->Flush()) != VK_SUCCESS) return status;
  }
  s->horizontal.Init(static_cast<uint32_t>(xResolution), yResolution, width);
  s->vertical.Init(0, 0, 0);
  s->pageWidth = width;
  // Changed only after the previous page has been written, because its font sizes are still worked
  // out from the old resolution.
  s->xResolution = xResolution > 0 ? xResolution : 96;
  s->yResolution = yResolution > 0 ? yResolution : 96;
  return s->document->StartSection(width, height);
}

// Writes the last page, which no further RtfBeginPage will do. The state is freed whatever the
// outcome, so RtfFree must not be called afterwards. If the page fails, Finish is skipped and the
// document's destructor cleans up.
int RtfFinish(void* data, int) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  int status = s->firstPagePending ? VK_SUCCESS : WritePageText(s);
  s->horizontal.Free(1);
  s->vertical.Free(1);
  if (status == VK_SUCCESS) status = s->document->Finish();
  FreeState(s);
  return status;
}

// Writes nothing yet: it turns the text into an item measured in points and adds it to the current
// page's list, from which the page writers work later.
int RtfText(void* data, const wchar_t* text, LOGFONT* font, const char* faceName, LOGPEN* colour, LOGBRUSH* extra,
            double*, double x, double y, double naturalWidth, double spaceWidth, double advanceWidth, double,
            int flagsG, int, int flagsH) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  // Having nothing to draw is a success, even before the first page; only real text without a page
  // is an error.
  if (!s->settings.bDrawText || !text || !text[0] || !font) return VK_SUCCESS;
  if (s->firstPagePending) return VK_ERR_NO_OUTPUT;
  TxtOrgItem item;
  std::memset(&item, 0, sizeof item);
  if (flagsH & 4) {
    item.nUser3 = 4;
    item.nUser2 = flagsH & (1 | kDocWriterRunEndsWord | kDocWriterRunInWord);  // paragraph mark, word ends
  }
  const MeasureFont* measuring = s->measure ? s->fonts.Get(s->engine, *font, s->yResolution) : nullptr;
  if (measuring) {
    double ascent = measuring->Ascent(s->yResolution);
    // With either of these bits set, y is the baseline, otherwise the top of the text. Both cases
    // end with the baseline in nLineY and the top in y: with an ascent of 30, a baseline of 500
    // gives y 470, and a top of 470 gives nLineY 500.
    if (flagsG & 0x18) {
      item.nLineY = static_cast<int32_t>(y);
      // Text running upwards extends from y by its own length, so it is moved by the measured
      // width and not by the ascent.
      if (font->lfEscapement == 900) {
        double w = 0, h = 0;
        measuring->Measure(text, -1, s->yResolution, &w, &h);
        y -= w;
      } else {
        y -= ascent;
      }
    } else {
      item.nLineY = static_cast<int32_t>(ascent + y);
    }
  }
  double toX = 72.0 / s->xResolution, toY = 72.0 / s->yResolution;
  item.dX = x * toX;
  item.dY = y * toY;
  double natural = naturalWidth * toY;
  double space = spaceWidth * toY;
  double advance = advanceWidth * toY;
  item.Font = *font;
  if (colour) item.Pen = *colour;
  if (extra) item.Brush = *extra;
  TxtOrg_SetFaceName(item, faceName ? faceName : font->lfFaceName);
  // A blank width of zero means the caller gave none, so the font supplies it. A single character
  // takes its own advance too, which makes its ratio below 100.
  if (measuring && space == 0 && !s->framed) {
    space = measuring->Advance(L' ', 72.0);
    if (text[1] == 0) {
      double one = measuring->Advance(static_cast<uint32_t>(text[0]), 72.0);
      if (one > 0) natural = advance = one;
    }
  }
  // The width in percent of the natural width: 11 over 10 gives 110. A natural width of zero would
  // divide by zero and counts as unstretched.
  double ratio = natural != 0 ? advance / natural * 100 : 100;
  // Beyond 900 percent the widths are not believed. For recognised text of normal weight anything
  // over 90 is levelled to 100 as well, so 95 becomes 100 while 85 stays.
  if (ratio > 900 || (ratio > 90 && font->lfWeight <= 400 && item.nUser3 == 4)) {
    advance = natural;
    ratio = 100;
  }
  item.dWidth = advance;
  item.dMaxGap = space;
  item.dScale = ratio;
  item.pszText = TxtOrg::NewText(text);
  if (!item.pszText) return VK_ERR_NO_MEMORY;
  // Turned text gets a list of its own only in framed mode; flowing pages keep it among the other
  // items.
  bool vertical = s->framed && (font->lfEscapement == 900 || font->lfEscapement == 2700);
  TxtOrg& list = vertical ? s->vertical : s->horizontal;
  list.SetBlockFromFlags(flagsH);
  return list.AddItem(&item, 1);
}

// The shape functions return success when this holds, so a caller can go on drawing without
// noticing.
bool ShapesOff(const RtfWriterState* s) { return !s->settings.bDrawShapes || s->shapesSuppressed; }

// From pixels to twips: 300 pixels at 300 dpi are 72 points and so 1440 twips.
int TwipsX(const RtfWriterState* s, long x) { return static_cast<int>(x * 72.0 / s->xResolution * 20); }
int TwipsY(const RtfWriterState* s, long y) { return static_cast<int>(y * 72.0 / s->yResolution * 20); }

// The line width goes from pixels to EMU, 12700 to the point: 2 pixels at 96 dpi are 1.5 points
// and 19050 EMU. The change is made on a copy, and the caller's pen stays as it was.
LOGPEN EmuPen(const RtfWriterState* s, const LOGPEN* pen) {
  LOGPEN out{};
  if (pen) out = *pen;
  out.lopnWidth.x = static_cast<int32_t>(out.lopnWidth.x * 72.0 / s->xResolution * 12700);
  return out;
}

// Count must not be negative, since it sizes the vector; both callers return early for zero or
// less.
std::vector<VK_POINT> Twips(const RtfWriterState* s, const VK_POINT* points, int count) {
  std::vector<VK_POINT> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = {TwipsX(s, points[i].x), TwipsY(s, points[i].y)};
  return out;
}

int RtfPolyline(void* data, const VK_POINT* points, int count, const LOGPEN* pen) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (ShapesOff(s) || !points || count <= 0 || !pen) return VK_SUCCESS;
  std::vector<VK_POINT> twips = Twips(s, points, count);
  return s->document->Freeform(twips.data(), count, EmuPen(s, pen));
}

int RtfPolygon(void* data, const VK_POINT* points, int count, const LOGPEN* pen, const LOGBRUSH* brush, void*) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (ShapesOff(s) || !points || count <= 0 || !pen || !brush) return VK_SUCCESS;
  std::vector<VK_POINT> twips = Twips(s, points, count);
  // The first point is repeated to close the outline, so a triangle is passed on as four points.
  // front() needs a point to return, which the count test above guarantees.
  twips.push_back(twips.front());
  return s->document->FilledFreeform(twips.data(), count + 1, EmuPen(s, pen), *brush);
}

int RtfVertex(void* data, const VK_POINT* point, uint32_t colour) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (ShapesOff(s) || !point) return VK_SUCCESS;
  LOGPEN pen{0, {1, 0}, colour};
  // A point is drawn as a line one twip to the right and down, as the two ends must differ to give
  // it any extent.
  int x = TwipsX(s, point->x), y = TwipsY(s, point->y);
  return s->document->Line(x, y, x + 1, y + 1, pen);
}

int RtfLine(void* data, const VK_POINT* from, const VK_POINT* to, const LOGPEN* pen) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (ShapesOff(s) || !from || !to || !pen) return VK_SUCCESS;
  return s->document->Line(TwipsX(s, from->x), TwipsY(s, from->y), TwipsX(s, to->x), TwipsY(s, to->y), EmuPen(s, pen));
}

int RtfArc(void* data, const VK_POINT*, uint32_t, const LOGPEN*, double, double) {
  return data ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

int RtfPie(void* data, const VK_POINT*, uint32_t, const LOGPEN*, const LOGBRUSH*, double, double) {
  return data ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

int RtfEllipse(void* data, const VK_POINT* centre, uint32_t rx, uint32_t ry, const LOGPEN* pen,
               const LOGBRUSH* brush) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (ShapesOff(s) || !centre || !pen || !brush) return VK_SUCCESS;
  // Each radius is scaled by the resolution of its own axis: 100 by 50 pixels at 200 by 100 dpi
  // come out as a circle of 720 twips.
  return s->document->Ellipse(TwipsX(s, centre->x), TwipsY(s, centre->y), TwipsX(s, rx), TwipsY(s, ry),
                              EmuPen(s, pen), *brush);
}

int RtfRectangle(void* data, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen, const LOGBRUSH* brush) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (ShapesOff(s) || !a || !b || !pen || !brush) return VK_SUCCESS;
  return s->document->Rectangle(TwipsX(s, a->x), TwipsY(s, a->y), TwipsX(s, b->x), TwipsY(s, b->y), EmuPen(s, pen),
                                *brush);
}

int RtfBitmap(void* data, const VK_RECT* r, BITMAPHANDLE* bitmap, float) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  // Pictures obey this setting alone; shape suppression does not hide them. A missing rectangle or
  // bitmap is an error here, where the shape functions return success.
  if (!s->settings.bDrawImages) return VK_SUCCESS;
  if (!r || !bitmap) return VK_ERR_INVALID_PARAMETER;
  long w = static_cast<long>(std::abs(r->right - r->left) * 72.0 / s->xResolution * 20);
  long h = static_cast<long>(std::abs(r->bottom - r->top) * 72.0 / s->yResolution * 20);
  // The corners may come in any order: the smaller coordinates give the position and the absolute
  // differences the size.
  return s->document->Picture(bitmap, TwipsX(s, std::min(r->left, r->right)), TwipsY(s, std::min(r->top, r->bottom)),
                              static_cast<int>(w), static_cast<int>(h));
}

int RtfSetShapesOff(void* data, int value) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  // Nonzero suppresses shapes until a later call passes 0.
  s->shapesSuppressed = value;
  return VK_SUCCESS;
}

// Writes straight to the document, bypassing the page's lists, so the link lands in the body ahead
// of text collected for the same page. In flowing mode x and y are not used.
int RtfHyperlinkText(void* data, const wchar_t* text, const char* target, LOGFONT* font, LOGPEN* colour, LOGBRUSH*,
                     double x, double y, double, double) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!text || !text[0] || !font) return VK_ERR_INVALID_PARAMETER;
  RtfDocumentWriter* d = s->document;
  int status = VK_SUCCESS;
  // In framed mode the link needs a frame of its own, preceded here by a frame that holds a single
  // blank. The second StartFrame is matched by the EndParagraph after the link.
  if (s->framed) {
    status = d->StartFrame(0, 0, 0);
    if (status == VK_SUCCESS) status = d->WriteText(L" ", nullptr);
    if (status == VK_SUCCESS) status = d->EndParagraph();
    if (status == VK_SUCCESS) status = d->StartFrame(x * 72.0 / s->xResolution, y * 72.0 / s->yResolution, 0);
  }
  if (status == VK_SUCCESS && colour) status = d->SetColour(colour->lopnColor);
  if (status == VK_SUCCESS) status = d->SetFont(*font, HalfPoints(FontPoints(s, *font)));
  if (status != VK_SUCCESS) return status;
  RtfCharProps p{};
  p.charStyle = -1;
  p.shading = -1;
  p.italic = font->lfItalic ? 1 : 2;
  p.bold = font->lfWeight >= 700 ? 1 : 2;
  p.underline = font->lfUnderline ? 1 : 0;
  if (font->lfStrikeOut) p.strike = 1;
  std::string shown;
  for (const wchar_t* c = text; *c; ++c) {
    char utf8[8];
    // Converts one wide character at a time, and one that cannot be converted is left out.
    int n = V_WideToUTF8(c, 1, utf8, sizeof utf8);
    if (n > 0) shown.append(utf8, static_cast<size_t>(n));
  }
  status = d->WriteHyperlink(shown.c_str(), target ? target : "", &p);
  if (status == VK_SUCCESS && s->framed) status = d->EndParagraph();
  return status;
}

int RtfSetFillOpacity(void* data, int percent) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  // Scales 0 to 100 percent to 0 to 65535, so 50 gives 32767. Before the document is open or after
  // it is finished the value is dropped, still with success.
  if (s->document->Started()) s->document->fillOpacity = static_cast<uint32_t>(percent / 100.0 * 65535);
  return VK_SUCCESS;
}

int RtfSetStatusCallback(void* data, STATUSCALLBACK callback, void* userData) {
  RtfWriterState* s = Self(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  s->statusCallback = callback;
  s->statusUserData = userData;
  return VK_SUCCESS;
}

int RtfReturnOne(void* data) { return data ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER; }

// The row starts out zeroed, so entries not assigned here stay null. The clip path entry leads to
// RtfSetShapesOff, so a nonzero value there switches shapes off instead of clipping.
DocWriterFunctionTable MakeRow() {
  DocWriterFunctionTable row{};
  row.pWriterBeginDocument = RtfBeginDocument;
  row.pWriterEndDocument = RtfFinish;
  row.pWriterFreeDocument = RtfFree;
  row.pWriterBeginPage = RtfBeginPage;
  row.pWriterReady = RtfReturnOne;
  row.pWriterPolyline = RtfPolyline;
  row.pWriterPolygon = RtfPolygon;
  row.pWriterVertex = RtfVertex;
  row.pWriterLine = RtfLine;
  row.pWriterArc = RtfArc;
  row.pWriterEllipse = RtfEllipse;
  row.pWriterRectangle = RtfRectangle;
  row.pWriterPie = RtfPie;
  row.pWriterText = RtfText;
  row.pWriterBitmap = RtfBitmap;
  row.pWriterClipPath = RtfSetShapesOff;
  row.pWriterHyperlink = RtfHyperlinkText;
  row.pWriterOpacity = RtfSetFillOpacity;
  row.pWriterSetStatusCallback = RtfSetStatusCallback;
  return row;
}

}  // namespace

const DocWriterFunctionTable* RtfWriterRow() {
  // Built on the first call and kept for the rest of the program, so callers share one table and
  // must not free it.
  static const DocWriterFunctionTable row = MakeRow();
  return &row;
}
