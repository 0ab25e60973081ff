/*
 * Builds and tears down the context that one plug-in call works with. Creation first looks in the
 * slot for a page table from an earlier call, then opens the reader, turns page size and margins
 * into pixels, settles automatic sizes, and only then makes the bitmap, the engine and the drawing
 * objects, because each step uses results of the ones before. Once the context exists, a failure
 * goes through TxtPage_Free with failed set, which releases what was made so far and leaves the
 * slot alone. A normal release writes the table back to the slot for the next call.
 */
#include "TxtPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "FilterData.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

// Stands in for the layout height, in pixels, while an automatic page height is still unknown.
constexpr int32_t kAutoLayoutHeight = 5000000;
constexpr double kMaxPixels = 2147483647.0;

// The host's converter when it gave one; otherwise the plain formulas.
double ToPixels(UnitConvertFunction convert, int32_t horizontal, int32_t dpi, int32_t unit, double value) {
  // Without a converter, unit 1 is inches (8.5 at 300 dpi gives 2550), unit 2 is millimetres (25.4
  // at 300 dpi gives 300), and other units are taken as pixels already.
  double px;
  if (convert) {
    px = convert(horizontal, dpi, unit, dpi, 0, value);
  } else if (unit == 1) {
    px = value * dpi;
  } else if (unit == 2) {
    px = value * dpi / 25.4;
  } else {
    px = value;
  }
  // Halves away from zero; sizes no bitmap could hold are cut at the 32-bit range.
  if (!std::isfinite(px) || px <= 0) return 0;
  px = std::round(px);
  return px > kMaxPixels ? kMaxPixels : px;
}

// The cast cannot overflow, since ToPixels returns whole values from 0 to 2147483647.
int32_t Pixels(UnitConvertFunction convert, int32_t horizontal, int32_t dpi, int32_t unit, double value) {
  return (int32_t)ToPixels(convert, horizontal, dpi, unit, value);
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
// ignored.
vkdrw::Color ColorOf(uint32_t bgr) {
  return vkdrw::Color{255, (uint8_t)(bgr & 0xFF), (uint8_t)(bgr >> 8 & 0xFF), (uint8_t)(bgr >> 16 & 0xFF)};
}

// The table starts with this call's settings and options, so if no cached table fits, the one
// stored later describes the layout really made.
void AdoptTable(TxtPage* p, FilterDataSlot* slot) {
  p->table.settings = p->settings;
  p->table.options = p->options;
  const void* block = FilterData_FindBlock(slot, kTxtLayoutTag);
  if (!block) return;
  // The slot's size belongs to a list when the block is an entry of one, so 0 is passed then,
  // which TxtPageTable_FromBlock takes as "length not known".
  uint64_t size = slot->Block == block ? slot->Size : 0;
  TxtPageTable cached;
  if (!TxtPageTable_FromBlock(&cached, block, size)) return;
  if (TxtPageTable_Matches(&cached, &p->settings, &p->options)) {
    TxtPageTable_Free(&p->table);
    // The plain copy hands the offsets array over to the context, so cached must not be freed on
    // this path.
    p->table = cached;
    return;
  }
  // Made for other options: its pages do not apply.
  TxtPageTable_Free(&cached);
}

// Objects made before a failure stay in the context; the caller releases them through
// TxtPage_Free.
int CreateObjects(TxtPage* p) {
  vkdrw::Engine* e = p->engine;
  e->Slot61((double)p->resolution);
  uint32_t style = 0;
  if (p->options.Bold) style |= vkdrw::FontStyleBold;
  if (p->options.Italic) style |= vkdrw::FontStyleItalic;
  if (p->options.Underline) style |= vkdrw::FontStyleUnderline;
  if (p->options.Strikeout) style |= vkdrw::FontStyleStrikeout;
  char face[sizeof p->options.FaceName + 1] = {};
  std::memcpy(face, p->options.FaceName, sizeof p->options.FaceName);
  const double em = e->Slot20((double)p->options.FontSize);
  int st = e->CreateFont(&p->font, nullptr, face, style, em);
  if (st != VK_SUCCESS) return st;
  const vkdrw::Color text = ColorOf(p->options.TextColor);
  st = e->CreateSolidBrush(&p->textBrush, &text);
  if (st != VK_SUCCESS) return st;
  p->pageColor = p->options.PageColor;
  const vkdrw::Color page = ColorOf(p->pageColor);
  st = e->CreateSolidBrush(&p->pageBrush, &page);
  if (st != VK_SUCCESS) return st;
  if (p->options.WordWrap) p->layoutFlags |= kTxtLayoutWrap;
  // Tab sizes beyond what the reader expands are clamped there too.
  p->tabSize = std::min(std::max(p->options.TabSize, 0), 100);
  st = e->SetRenderingHint(p->options.RenderingMode == 2 ? 1 : 2);
  if (st != VK_SUCCESS) return st;
  // Measured last, when resolution, font and rendering hint are set, so that the line height
  // reflects them.
  double size[2] = {0, 0};
  st = e->MeasureStringW(L"gM", -1, p->font, size);
  if (st != VK_SUCCESS) return st;
  p->lineHeight = size[1];
  return VK_SUCCESS;
}

}  // namespace

int TxtPage_Create(TxtPage** out, const RenderSettings* settings, UnitConvertFunction convert,
                   VKRHANDLE handle, const char* fileName, vkdrw::Engine* engine, int32_t makeBitmap,
                   const TxtLoadOptions* options, FilterDataSlot* slot, const FilterLoadRecord* loadRecord) {
  if (!out || !settings || !options) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  TxtPage* p = new (std::nothrow) TxtPage();
  if (!p) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_OBJECT, p, VK_SRC);
  p->settings = *settings;
  p->options = *options;
  // Only the context's copy is cut: a host name that fills all 32 bytes keeps its first 31.
  p->options.FaceName[sizeof p->options.FaceName - 1] = 0;
  // Has to come before the automatic sizes below, which read the content size of an adopted table.
  AdoptTable(p, slot);

  int st = TextLineReader_Create(&p->reader, handle, fileName, options->EncodingHint);
  if (st != VK_SUCCESS) {
    TxtPage_Free(p, 1, nullptr, 1);
    return st;
  }

  // One resolution serves both axes: 200 by 100 dpi is laid out at 200, and 96 is used when
  // neither is positive.
  int32_t dpi = std::max(settings->XResolution, settings->YResolution);
  if (dpi <= 0) dpi = 96;
  p->resolution = dpi;
  const int32_t unit = settings->Unit;
  p->pageWidth = Pixels(convert, 1, dpi, unit, settings->PageWidth);
  p->pageHeight = Pixels(convert, 0, dpi, unit, settings->PageHeight);
  p->left = Pixels(convert, 1, dpi, unit, settings->LeftMargin);
  p->right = Pixels(convert, 1, dpi, unit, settings->RightMargin);
  p->top = Pixels(convert, 0, dpi, unit, settings->TopMargin);
  p->bottom = Pixels(convert, 0, dpi, unit, settings->BottomMargin);
  // A host that gives no margins gets those of a new text document in
  // LibreOffice Writer, 2 cm on every side, rather than text at the edge.
  if (p->left == 0 && p->right == 0 && p->top == 0 && p->bottom == 0 && !(options->AutoSize & (kTxtAutoWidth | kTxtAutoHeight))) {
    // At 96 dpi this is 75.59 + 0.5, cut to 76 pixels.
    const int32_t margin = static_cast<int32_t>(dpi * 2.0 / 2.54 + 0.5);
    p->left = p->right = p->top = p->bottom = margin;
  }

  // Automatic sizes replace the page size before any bitmap is made.
  if (options->AutoSize & kTxtAutoWidth) {
    // A content size known from an earlier layout fixes the page at once; otherwise the flag marks
    // the width as still open. The sum is made in double so that it cannot overflow before it is
    // cut.
    if (p->table.contentWidth > 0) {
      p->pageWidth = (int32_t)std::min(kMaxPixels, (double)p->left + p->right + p->table.contentWidth);
    } else {
      p->layoutFlags |= kTxtLayoutAutoWidth;
    }
  }
  if (options->AutoSize & kTxtAutoHeight) {
    if (p->table.contentHeight > 0) {
      p->pageHeight = (int32_t)std::min(kMaxPixels, (double)p->top + p->bottom + p->table.contentHeight);
    } else {
      p->layoutFlags |= kTxtLayoutAutoHeight;
    }
  }
  // Margins wider than the page leave 0, not a negative width: 100 pixels with margins of 60 and
  // 60 gives 0.
  p->layoutWidth = (int32_t)std::max(0.0, (double)p->pageWidth - p->left - p->right);
  p->layoutHeight = (int32_t)std::max(0.0, (double)p->pageHeight - p->top - p->bottom);
  if (p->layoutFlags & kTxtLayoutAutoWidth) {
    // The minimum is a page width, so the margins come off: 800 pixels with margins of 50 each
    // leaves 700.
    const double w = ToPixels(convert, 1, dpi, unit, options->MinAutoWidth) - p->right - p->left;
    p->layoutWidth = (int32_t)std::max(1.0, w);
  }
  if (p->layoutFlags & kTxtLayoutAutoHeight) {
    p->layoutHeight = kAutoLayoutHeight;
    p->minAutoHeight = Pixels(convert, 0, dpi, unit, options->MinAutoHeight);
  }

  VK_MATRIX scale;
  V_Matrix_Identity(&scale);
  if (makeBitmap) {
    int32_t width = p->pageWidth, height = p->pageHeight;
    // Scaling needs both sides to be smaller. The layout keeps its full-size pixels and only the
    // matrix shrinks the drawing: an 850 by 1100 page loaded at 425 by 550 gets factors of 0.5.
    if (loadRecord && loadRecord->PageWidth > 0 && loadRecord->PageHeight > 0 &&
        loadRecord->PageWidth < p->pageWidth && loadRecord->PageHeight < p->pageHeight) {
      p->scaled = 1;
      V_Matrix_Set(&scale, (double)loadRecord->PageWidth / p->pageWidth, 0, 0,
                   (double)loadRecord->PageHeight / p->pageHeight, 0, 0);
      width = loadRecord->PageWidth;
      height = loadRecord->PageHeight;
    }
    // Three bytes a pixel must stay within the 32-bit range: 20000 by 20000 passes, 30000 by 30000
    // is refused. The product is formed in double so that it cannot wrap.
    if (width <= 0 || height <= 0 || (double)width * height * 3 > kMaxPixels) {
      st = VK_ERR_NO_MEMORY;
    } else {
      // Rows go out in the byte order the destination asks for.
      const int32_t order = loadRecord && loadRecord->Bitmap && loadRecord->Bitmap->Order == VK_ORDER_RGB
                                ? VK_ORDER_RGB
                                : VK_ORDER_BGR;
      st = V_CreateBitmap(&p->bitmap, sizeof p->bitmap, VK_MEMORY_CONVENTIONAL, width, height, 24, order, nullptr,
                          VK_VIEW_TOPLEFT, nullptr, 0);
    }
    if (st != VK_SUCCESS) {
      TxtPage_Free(p, 1, nullptr, 1);
      return st;
    }
    // Set only after success, because TxtPage_Free goes by it when it frees the bitmap.
    p->bitmapCreated = 1;
    p->bitmap.XResolution = p->bitmap.YResolution = dpi;
  }

  if (engine) {
    p->engine = engine;
  } else {
    const int32_t kind = V_Drw_GetDefaultEngine();
    st = p->bitmapCreated ? V_Drw_FromBitmap(kind, &p->engine, &p->bitmap) : V_Drw_Create(kind, &p->engine);
    // Ownership is noted before the transform calls, so a failure in one of them still destroys
    // the engine.
    if (st == VK_SUCCESS) p->ownsEngine = 1;
    if (st == VK_SUCCESS && !V_Matrix_IsIdentity(&scale)) {
      st = p->engine->ApplyTransform(&scale);
      if (st == VK_SUCCESS) st = p->engine->SetPageMode(1);
      if (st == VK_SUCCESS) st = p->engine->SetRenderingHint(2);
    }
    if (st != VK_SUCCESS) {
      TxtPage_Free(p, 1, nullptr, 1);
      return st;
    }
  }
  // Read before CreateObjects changes the resolution; TxtPage_Free puts it back, which matters for
  // an engine the host goes on using.
  p->engineOldDpi = p->engine->GetDpi();
  // Must run before the string format is made, since it sets the wrap flag that picks the format's
  // flags.
  st = CreateObjects(p);
  if (st == VK_SUCCESS)
    st = p->engine->CreateStringFormat(&p->format, 0, 0, (p->layoutFlags & kTxtLayoutWrap) ? 52 : 60);
  if (st != VK_SUCCESS) {
    TxtPage_Free(p, 1, nullptr, 1);
    return st;
  }
  *out = p;
  return VK_SUCCESS;
}

// The order matters: drawing objects go while their engine is alive, an owned engine goes before
// the bitmap it may draw on, and the table is stored before its array is freed. Without
// freeContext the context, its bitmap and its builder stay.
void TxtPage_Free(TxtPage* p, int32_t freeContext, FilterDataSlot* slot, int32_t failed) {
  if (!p) return;
  TextLineReader_Free(p->reader);
  p->reader = nullptr;
  if (p->engine) {
    if (p->font) p->engine->DisposeObject(p->font);
    if (p->textBrush) p->engine->DisposeObject(p->textBrush);
    if (p->pageBrush) p->engine->DisposeObject(p->pageBrush);
    if (p->format) p->engine->DisposeObject(p->format);
    p->font = nullptr;
    p->textBrush = p->pageBrush = nullptr;
    p->format = nullptr;
    if (p->engineOldDpi > 0) p->engine->Slot61(p->engineOldDpi);
    if (p->ownsEngine) V_Drw_Destroy(p->engine);
    p->engine = nullptr;
  }
  // The block is a copy, so the table can be freed next. A failed store is not reported; the next
  // call then finds no table from this one.
  if (slot && !failed && !p->docCoreMode) TxtPageTable_Store(&p->table, slot);
  TxtPageTable_Free(&p->table);
  if (!freeContext) return;
  if (p->bitmapCreated) V_FreeBitmap(&p->bitmap);
  V_ResourceRemove(VK_RESOURCE_OBJECT, p, VK_SRC);
  p->builder.Release();
  delete p;
}

// An empty or not yet laid out text still counts as one page; only a null context gives 0.
int32_t TxtPage_PageCount(const TxtPage* p) {
  if (!p) return 0;
  return std::max(1, p->table.pageCount);
}
