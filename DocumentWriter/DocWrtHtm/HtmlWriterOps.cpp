// The writer operations of the HTML, EPUB and MOBI formats: pixel input
// turned into points for the HTML engine, a page's text collected and put in
// reading order before it is written, and the e-book packaging at the end.
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>
#include <algorithm>
#include <cstdlib>

#include "DocWrt/TxtOrg.h"
#include "DocWrt/WriterFunctionTable.h"
#include "DocWrt/WriterSettings.h"
#include "HtmlEngine.h"
#include "ModuleGlue.h"
#include "eWriters/EbookPackages.h"
#include "vkdrw.h"
#include "vkdrw_objects.h"
#include "vkkrn.h"
#include "vkkrn_io.h"

namespace {

enum OutputKind { kOutHtml = 0, kOutMobi = 1, kOutEpub = 2 };

// One instance lives from BeginDocument to Free, and every operation gets it back as its data
// pointer. Text from HtmlWriter_Text waits in page until the page is flushed, while shapes and
// pictures go straight to the engine.
struct HtmlWriterState {
  MyVML* engine = nullptr;
  // Pixels per inch of the current page. At 72 a pixel equals a point, which holds until the first
  // BeginPage.
  int xResolution = 72, yResolution = 72;
  int suppressShapes = 0;
  TxtOrg page;
  STATUSCALLBACK status = nullptr;
  void* statusData = nullptr;
  // Stays 1 until the first BeginPage, which has no earlier page to flush.
  int firstPage = 1;
  int pageHeight = 0;
  int outputKind = kOutHtml;
  // outputName is the caller's file. tempName is filled only for e-books, whose HTML is written
  // there first and then packed.
  std::string outputName, tempName, title;
  vkdrw::Engine* drawing = nullptr;
  std::map<std::string, int> ascents;  // by face, style, height and resolution
};

HtmlWriterState* StateOf(void* data) { return static_cast<HtmlWriterState*>(data); }

// 150 pixels at 300 per inch become 36 points. Circle radii also use this horizontal scale.
float XPt(const HtmlWriterState* s, double px) { return static_cast<float>(px * 72.0 / s->xResolution); }
float YPt(const HtmlWriterState* s, double px) { return static_cast<float>(px * 72.0 / s->yResolution); }
HtmlPointF Pt(const HtmlWriterState* s, const VK_POINT* p) { return {XPt(s, p->x), YPt(s, p->y)}; }

// Runs an operation and turns exceptions into error codes, so that none leaves through the
// function table. Anything but an allocation failure is reported as an invalid parameter.
template <typename F>
int Guard(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

int HtmlWriter_Free(void* data);

// Ascent of the font in page pixels; 0 when the font cannot be made.
int Ascent(HtmlWriterState* s, const LOGFONT* font) {
  if (!s->drawing || !font) return 0;
  uint32_t style = (font->lfWeight > 699 ? 1u : 0u) | (font->lfItalic ? 2u : 0u) | (font->lfUnderline ? 4u : 0u) |
                   (font->lfStrikeOut ? 8u : 0u);
  // The face name may fill all 32 bytes without a terminator, so an extra byte supplies one.
  char face[33];
  std::memcpy(face, font->lfFaceName, 32);
  face[32] = 0;
  // The sign of the height is dropped and the size becomes points: -50 at 300 pixels per inch is
  // 12.
  double em = std::abs(font->lfHeight) * 72.0 / s->yResolution;
  if (em <= 0) return 0;
  // The line breaks keep neighbouring fields from running together. The resolution belongs in the
  // key because the ascent is measured in pixels at that resolution.
  std::string key = std::string(face) + '\n' + std::to_string(style) + '\n' + std::to_string(font->lfHeight) + '\n' +
                    std::to_string(s->yResolution);
  auto known = s->ascents.find(key);
  if (known != s->ascents.end()) return known->second;
  int ascent = 0;
  vkdrw::Font* f = nullptr;
  if (s->drawing->CreateFont(&f, nullptr, face, style, em) == 1 && f) {
    ascent = f->GetMetrics(s->drawing, s->yResolution).ascent;
    s->drawing->DisposeObject(f);
  }
  // A failure is remembered as 0 as well, so a font that cannot be made is tried only once for
  // each key.
  s->ascents.emplace(key, ascent);
  return ascent;
}

// The engine takes font heights in hundredths of a point: 50 pixels at 300 per inch become 1200.
// The caller's font is left untouched.
LOGFONT InHundredths(const HtmlWriterState* s, const LOGFONT& font) {
  LOGFONT copy = font;
  copy.lfHeight = static_cast<int32_t>(std::abs(font.lfHeight) * 72.0 / s->yResolution * 100.0);
  return copy;
}

// Recognised runs of one line (their baselines within a quarter of the
// smaller height) go out as one element; a run that ends its zone's line
// keeps its own place.
bool SameRecognisedLine(const TxtOrgItem& a, const TxtOrgItem& b) {
  // HtmlWriter_Text sets the mark 4 on recognised text. A run that starts left of its predecessor
  // begins a new element, even at the same height.
  if (a.nUser3 != 4 || b.nUser3 != 4 || b.dX < a.dX || DocWriter_RunJoin(a.nUser2) < 0) return false;
  const int32_t height = std::min(std::abs(a.Font.lfHeight), std::abs(b.Font.lfHeight));
  // Heights of 40 and 32 allow baselines 8 pixels apart. The minimum of 3 keeps small fonts from
  // being split by rounding.
  return std::abs(a.nLineY - b.nLineY) <= std::max(3, height / 4);
}

// Writes the collected text of one page. Organize must come first, since the items are then read
// by index in the order it leaves. The page is not cleared here; that is up to the caller.
int FlushPage(HtmlWriterState* s) {
  int st = s->page.Organize();
  if (st != VK_SUCCESS) return st;
  std::vector<TxtOrgItem> items;
  items.reserve(s->page.Count);
  for (uint32_t i = 0; i < s->page.Count; ++i) {
    TxtOrgItem item;
    st = s->page.CheckTempFontItem(i, &item);
    if (st != VK_SUCCESS) return st;
    // Empty items are dropped before grouping, so they cannot come between two runs of the same
    // line.
    if (!item.pszText || !*item.pszText) continue;
    items.push_back(item);
  }
  std::vector<LOGFONT> fonts;
  std::vector<HtmlTextRun> runs;
  for (size_t i = 0; i < items.size();) {
    // Each run is compared with the one before it, not with the first, so a slightly sloping line
    // still holds together. The group has at least one item, so the loop always advances.
    size_t end = i + 1;
    while (end < items.size() && SameRecognisedLine(items[end - 1], items[end])) ++end;
    fonts.clear();
    runs.clear();
    double top = items[i].dY;
    for (size_t k = i; k < end; ++k) {
      // All fonts are stored before the next loop takes their addresses; adding more later could
      // move them and leave the runs with dangling pointers.
      fonts.push_back(InHundredths(s, items[k].Font));
      // The element starts at the highest top of its runs, so a larger font later in the line
      // still fits.
      top = std::min(top, items[k].dY);
    }
    for (size_t k = i; k < end; ++k)
      runs.push_back({items[k].pszText, &fonts[k - i], &items[k].Pen, DocWriter_RunJoin(items[k].nUser2) == 1});
    // A lone item goes out as plain text and a group as one line. Both use the left edge of the
    // first item, which is the leftmost because runs only join from left to right.
    st = end - i == 1 ? s->engine->WriteText(items[i].pszText, {static_cast<float>(items[i].dX), static_cast<float>(top)},
                                             &fonts[0], &items[i].Pen, nullptr)
                      : s->engine->WriteTextLine(runs.data(), runs.size(),
                                             {static_cast<float>(items[i].dX), static_cast<float>(top)});
    if (st != 1) return st;
    i = end;
  }
  return 1;
}

// Creates the state, its drawing engine and the HTML engine, in that order, because the HTML
// engine is given the drawing engine when it begins.
int HtmlWriter_BeginDocument(void** slot, const char* fileName, int, DocWriterSettings* settings) {
  if (!slot) return VK_ERR_INVALID_PARAMETER;
  *slot = nullptr;
  if (!fileName || !*fileName || !settings) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int {
    auto* s = NewTrackedObject<HtmlWriterState>(VK_SRC);
    if (!s) return VK_ERR_NO_MEMORY;
    *slot = s;
    int st = V_Drw_Create(V_Drw_GetDefaultEngine(), &s->drawing);
    if (st != 1) return st;
    int kind = settings->Html.nWriterKind;
    s->outputKind = kind == kHtmlKindEpub ? kOutEpub : kind == kHtmlKindMobi ? kOutMobi : kOutHtml;
    s->outputName = fileName;
    if (settings->pszTitle) s->title = settings->pszTitle;
    std::string engineFile = fileName;
    // An e-book's HTML is only an intermediate, so it goes to a temporary file and the caller's
    // file is left to the packager.
    if (s->outputKind != kOutHtml) {
      char name[1024] = {};
      st = V_GetTempFileNameUTF8(name, "wrt");
      if (st != VK_SUCCESS) return st;
      s->tempName = name;
      engineFile = name;
    }
    s->engine = NewTrackedObject<MyVML>(VK_SRC);
    if (!s->engine) {
      // The slot is cleared along with the free, so the caller is not left holding a dead state.
      HtmlWriter_Free(s);
      *slot = nullptr;
      return VK_ERR_NO_MEMORY;
    }
    st = s->engine->BeginDocument(engineFile.c_str(), settings, s->drawing);
    if (st != 1) {
      HtmlWriter_Free(s);
      *slot = nullptr;
      return st;
    }
    if (s->outputKind != kOutHtml) {
      // Named after the caller's file, not the one written until complete.
      const std::string shown = *settings->szFileName ? settings->szFileName : s->outputName;
      // Keeps what lies between the last slash and the last dot: "/books/my.novel.epub" gives
      // "my.novel". Without a slash the search result plus one wraps to 0, and without a dot the
      // whole name stays.
      std::string base = shown.substr(shown.find_last_of('/') + 1);
      s->engine->SetFallbackTitle(base.substr(0, base.find_last_of('.')));
      // A title from the settings wins over the file name.
      if (s->title.empty()) s->title = base.substr(0, base.find_last_of('.'));
    }
    s->status = settings->Html.Status.pfnStatus;
    s->statusData = settings->Html.Status.pUserData;
    return 1;
  });
}

// Releases everything the state owns, then the state itself. EndDocument finishes with this call,
// so the pointer must not be used after either of them.
int HtmlWriter_Free(void* data) {
  HtmlWriterState* s = StateOf(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  // An e-book has its resource files packed by now, whereas a plain HTML page still refers to its
  // own. This must run while the engine exists, as it knows the files.
  if (s->engine && s->outputKind != kOutHtml) s->engine->DeleteResourceFiles();
  if (!s->tempName.empty()) V_DeleteTempFileUTF8(s->tempName.c_str());
  s->page.Free(1);
  if (s->drawing) V_Drw_Destroy(s->drawing);
  DeleteTrackedObject(VK_SRC, s->engine);
  DeleteTrackedObject(VK_SRC, s);
  return 1;
}

int HtmlWriter_EndDocument(void* data, int) {
  HtmlWriterState* s = StateOf(data);
  if (!s) return VK_ERR_NULL_POINTER;
  int result = Guard([&]() -> int {
    // The last page has no following BeginPage to flush it, so its text is written here, before
    // the engine closes the document.
    int flush = s->engine->IsOpen() ? FlushPage(s) : 1;
    // The engine is closed even after a failed flush. The flush error is still the one reported,
    // as it came first.
    int engine = s->engine->EndDocument();
    if (flush != 1) return flush;
    if (engine != 1) return engine;
    // The packagers read the temporary file and the pictures, so they must run before
    // HtmlWriter_Free deletes them.
    if (s->outputKind == kOutEpub)
      return Epub_Write(s->outputName, s->tempName, s->engine->ImageFiles(), s->engine->ResourceFiles(), s->title);
    if (s->outputKind == kOutMobi) return Mobi_Write(s->outputName, s->tempName, s->engine->ImageFiles(), s->title);
    return 1;
  });
  if (result != 1 && s->outputKind == kOutHtml) {
    // A failed HTML leaves neither the page nor its files behind.
    s->engine->DeleteResourceFiles();
  }
  HtmlWriter_Free(s);
  return result;
}

int HtmlWriter_BeginPage(void* data, DOCWRTPAGEPROP* properties, int xResolution, int yResolution) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !properties || xResolution <= 0 || yResolution <= 0) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int {
    // Both edges belong to the page: 0 to 1055 is a height of 1056.
    s->pageHeight = properties->PageDimensions.bottom - properties->PageDimensions.top + 1;
    if (!s->firstPage) {
      // The previous page is flushed before the new resolution is stored, because its font heights
      // are still converted with the old one.
      int st = FlushPage(s);
      // The old items are released even when the flush failed, so they cannot turn up on the new
      // page.
      s->page.Free(1);
      if (st != 1) return st;
    }
    s->firstPage = 0;
    int st = s->page.Init(static_cast<uint32_t>(xResolution), yResolution, static_cast<uint32_t>(s->pageHeight));
    if (st != VK_SUCCESS) return st;
    s->xResolution = xResolution;
    s->yResolution = yResolution;
    return s->engine->BeginPage(xResolution);
  });
}

// Ends the page in the engine only. Collected text stays queued until the next BeginPage or
// EndDocument writes it.
int HtmlWriter_CheckDocument(void* data) {
  HtmlWriterState* s = StateOf(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  return s->engine->EndPage();
}

int HtmlWriter_Polyline(void* data, const VK_POINT* points, int count, const LOGPEN* pen) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !pen || count < 0 || (count > 0 && !points)) return VK_ERR_INVALID_PARAMETER;
  // Suppressed shapes count as success, so callers need not know about the switch. Bad arguments
  // are still rejected first.
  if (s->suppressShapes) return 1;
  return Guard([&]() -> int {
    std::vector<HtmlPointF> p(static_cast<size_t>(count));
    // Only the unit changes here; the engine adds the page offset.
    for (int i = 0; i < count; ++i) p[i] = Pt(s, &points[i]);
    return s->engine->DrawPolyline(p.data(), count, pen);
  });
}

int HtmlWriter_Polygon(void* data, const VK_POINT* points, int count, const LOGPEN* pen, const LOGBRUSH* brush,
                       void*) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !pen || !brush || count < 0 || (count > 0 && !points)) return VK_ERR_INVALID_PARAMETER;
  if (s->suppressShapes) return 1;
  return Guard([&]() -> int {
    std::vector<HtmlPointF> p(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) p[i] = Pt(s, &points[i]);
    return s->engine->DrawPolygon(p.data(), count, pen, brush);
  });
}

int HtmlWriter_Vertex(void* data, const VK_POINT* point, uint32_t colour) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !point) return VK_ERR_INVALID_PARAMETER;
  if (s->suppressShapes) return 1;
  return Guard([&]() -> int { return s->engine->DrawVertex(Pt(s, point), colour); });
}

int HtmlWriter_Line(void* data, const VK_POINT* from, const VK_POINT* to, const LOGPEN* pen) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !from || !to || !pen) return VK_ERR_INVALID_PARAMETER;
  if (s->suppressShapes) return 1;
  return Guard([&]() -> int { return s->engine->DrawLine(Pt(s, from), Pt(s, to), pen); });
}

int HtmlWriter_Arc(void* data, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, double start,
                   double sweep) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !centre || !pen) return VK_ERR_INVALID_PARAMETER;
  if (s->suppressShapes) return 1;
  return Guard([&]() -> int { return s->engine->DrawArc(Pt(s, centre), pen, XPt(s, radius), start, sweep); });
}

int HtmlWriter_Ellipse(void* data, const VK_POINT* centre, uint32_t rx, uint32_t ry, const LOGPEN* pen,
                       const LOGBRUSH* brush) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !centre || !pen || !brush) return VK_ERR_INVALID_PARAMETER;
  if (s->suppressShapes) return 1;
  // Each radius is scaled by its own axis, so a circle in pixels becomes an ellipse when the two
  // resolutions differ.
  return Guard([&]() -> int { return s->engine->DrawEllipse(Pt(s, centre), pen, brush, XPt(s, rx), YPt(s, ry)); });
}

int HtmlWriter_Rectangle(void* data, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen, const LOGBRUSH* brush) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !a || !b || !pen || !brush) return VK_ERR_INVALID_PARAMETER;
  if (s->suppressShapes) return 1;
  return Guard([&]() -> int { return s->engine->DrawRectangle(Pt(s, a), Pt(s, b), pen, brush); });
}

int HtmlWriter_Pie(void* data, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, const LOGBRUSH* brush,
                   double start, double sweep) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !centre || !pen || !brush) return VK_ERR_INVALID_PARAMETER;
  if (s->suppressShapes) return 1;
  return Guard([&]() -> int { return s->engine->DrawPie(Pt(s, centre), pen, XPt(s, radius), start, sweep); });
}

// Nothing is written yet: the text is measured, converted to points and queued, so that FlushPage
// can put the whole page in reading order.
int HtmlWriter_Text(void* data, const wchar_t* text, LOGFONT* font, const char* faceName, LOGPEN* pen,
                    LOGBRUSH* brush, double*, double x, double y, double width, double maxGap, double, double,
                    int alignment, int, int flags) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !text || !font) return VK_ERR_INVALID_PARAMETER;
  // Empty text is a success and adds no item.
  if (!*text) return 1;
  return Guard([&]() -> int {
    TxtOrgItem item;
    std::memset(&item, 0, sizeof item);
    // Flag 4 marks recognised text. Only with it are the word flags kept, which later decide how
    // neighbouring runs join.
    if (flags & 4) {
      item.nUser3 = 4;
      item.nUser2 = flags & (kDocWriterRunEndsWord | kDocWriterRunInWord);
    }
    item.pszText = TxtOrg::NewText(text);
    if (!item.pszText) return VK_ERR_NO_MEMORY;
    int ascent = Ascent(s, font);
    double top = y;
    // With either of these alignment bits y is the baseline, otherwise it is the top. For y 500
    // and an ascent of 40 the first case gives top 460 and baseline 500, the second top 500 and
    // baseline 540.
    if (alignment & 0x18) {
      item.nLineY = static_cast<int32_t>(y);
      top = y - ascent;
    } else {
      item.nLineY = static_cast<int32_t>(y + ascent);
    }
    // nLineY stays in pixels, while the position is stored in points, as the engine expects.
    item.dX = x * 72.0 / s->xResolution;
    item.dY = top * 72.0 / s->yResolution;
    item.Font = *font;
    // The copy leaves the last byte alone; the zero fill above makes it the terminator for a long
    // name.
    if (faceName) std::strncpy(item.szFaceName, faceName, sizeof item.szFaceName - 1);
    if (pen) item.Pen = *pen;
    if (brush) item.Brush = *brush;
    item.dWidth = width * 72.0 / s->yResolution;
    item.dMaxGap = maxGap * 72.0 / s->yResolution;
    item.dScale = 1.0;
    s->page.SetBlockFromFlags(flags);
    return s->page.AddItem(&item, 1);
  });
}

int HtmlWriter_Bitmap(void* data, const VK_RECT* r, BITMAPHANDLE* bitmap, float) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !r || !bitmap) return VK_ERR_NULL_POINTER;
  return Guard([&]() -> int {
    float width = static_cast<float>((r->right - r->left) * 72.0 / s->xResolution);
    float height = static_cast<float>((r->bottom - r->top + 1) * 72.0 / s->yResolution);
    // A picture without extent is skipped as a success.
    if (width == 0 || height == 0) return 1;
    // Very thin pictures, such as rules, are widened so they remain visible: 1.5 points become
    // 2.8.
    if (width < 2) width += 1.3f;
    if (height < 2) height += 1.3f;
    HtmlPointF topLeft{XPt(s, r->left), YPt(s, r->top)};
    return s->engine->DrawBitmap(topLeft, {topLeft.x + width, topLeft.y + height}, bitmap);
  });
}

// Affects the shape operations only; text and pictures are still written.
int HtmlWriter_SuppressShapes(void* data, int on) {
  HtmlWriterState* s = StateOf(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  s->suppressShapes = on ? 1 : 0;
  return 1;
}

// Bypasses the page's collection and writes at once, so this text takes no part in the reading
// order and may precede text queued earlier.
int HtmlWriter_TextAt(void* data, const wchar_t* text, const char*, LOGFONT* font, LOGPEN* pen, LOGBRUSH*,
                      double x, double y, double, double) {
  HtmlWriterState* s = StateOf(data);
  if (!s || !text || !font) return VK_ERR_INVALID_PARAMETER;
  Guard([&]() -> int {
    LOGFONT copy = InHundredths(s, *font);
    // Tells the engine not to turn addresses in this text into links; FlushPage passes null in
    // this place.
    int noLink = 1;
    return s->engine->WriteText(text, {XPt(s, x), YPt(s, y)}, &copy, pen, &noLink);
  });
  return 1;
}

int HtmlWriter_SetOpacity(void* data, int percent) {
  HtmlWriterState* s = StateOf(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  s->engine->SetOpacity(percent);
  return 1;
}

int HtmlWriter_SetStatusCallback(void* data, STATUSCALLBACK callback, void* user) {
  HtmlWriterState* s = StateOf(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  s->status = callback;
  s->statusData = user;
  return 1;
}

// The entries are matched by position, so their order must follow the table's declaration. A null
// entry marks an operation these formats do not supply.
const DocWriterFunctionTable kHtmlRow = {
    HtmlWriter_BeginDocument, HtmlWriter_EndDocument, HtmlWriter_Free,       HtmlWriter_BeginPage,
    HtmlWriter_CheckDocument, HtmlWriter_Polyline,    HtmlWriter_Polygon,    HtmlWriter_Vertex,
    HtmlWriter_Line,          HtmlWriter_Arc,         HtmlWriter_Ellipse,    HtmlWriter_Rectangle,
    HtmlWriter_Pie,           HtmlWriter_Text,        HtmlWriter_Bitmap,     HtmlWriter_SuppressShapes,
    nullptr,                  HtmlWriter_TextAt,      nullptr,               HtmlWriter_SetOpacity,
    nullptr,                  HtmlWriter_SetStatusCallback, nullptr,
};

}  // namespace

// The table is constant and lives as long as the program, so callers may keep the pointer and must
// not free it.
const DocWriterFunctionTable* HtmlWriterRow() { return &kHtmlRow; }
