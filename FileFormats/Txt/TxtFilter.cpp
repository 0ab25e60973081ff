#include "TxtFilter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "FilterData.h"
#include "TxtPage.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kTextFlags = 0x3000;

bool IsGrey(uint32_t c) {
  const uint32_t r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
  return (c >> 24) == 0 && r == g && g == b;
}

// Text options of the call, or the defaults when the host gave none.
TxtLoadOptions OptionsOf(const TxtLoadOptions* given) {
  return given ? *given : TxtFilter_DefaultOptions();
}

double ToInches(UnitConvertFunction convert, int32_t horizontal, int32_t dpi, int32_t unit, double value) {
  if (unit == 1) return value;
  if (convert) return convert(horizontal, dpi, unit, dpi, 1, value);
  return unit == 2 ? value / 25.4 : value / (dpi > 0 ? dpi : 96);
}

void FillPageInfo(FilterFileInfo* info, const TxtPage* page, int32_t requested) {
  const int32_t pages = TxtPage_PageCount(page);
  info->Format = VK_FMT_TEXT;
  info->One = 1;
  info->ColorHint = IsGrey(page->options.TextColor) && IsGrey(page->pageColor) && IsGrey(page->options.TextBackColor)
                        ? 2
                        : 1;
  info->XResolution = info->YResolution = page->resolution;
  info->Width = page->pageWidth;
  info->Height = page->pageHeight;
  info->BitsPerPixel = 24;
  info->TotalPages = pages;
  // The page's own size: automatic sizes and settings other than Letter
  // give other pages, and hosts size their bitmaps from these inches.
  info->HasInches = 1;
  info->PageWidthInches = (double)page->pageWidth / page->resolution;
  info->PageHeightInches = (double)page->pageHeight / page->resolution;
  info->InchesUnit = 1;
  info->PageNumber = requested < 1 ? 1 : std::min(requested, pages);
  info->SizeDisk = (uint64_t)page->pageHeight * (((uint64_t)page->pageWidth * 24 + 7) >> 3);
  std::memset(info->Compression, 0, sizeof info->Compression);
  std::strcpy(info->Compression, "None");
  info->Reserved133[0] = 0;
  if (TextLineReader_HasMark(page->reader)) info->Flags |= VK_FI_HAS_BOM;
}

}  // namespace

TxtLoadOptions TxtFilter_DefaultOptions() {
  TxtLoadOptions o = {};
  o.uStructSize = sizeof o;
  o.TextColor = 0x000000;
  o.TextBackColor = 0xFFFFFF;
  o.FontSize = 10;
  std::strcpy(o.FaceName, "Liberation Mono");
  o.PageColor = 0xFFFFFF;
  o.WordWrap = 1;
  o.TabSize = 8;
  return o;
}

bool TxtFilter_IsTextFormat(const FilterFileInfo* info) {
  if (!info) return false;
  if ((info->Format == VK_FMT_TEXT || info->Format == VK_FMT_CSV) && (info->Flags & kTextFlags)) return true;
  return (info->Flags & VK_FI_ACCEPT_AS_TEXT) != 0;
}

bool TxtFilter_IsCsv(const FilterFileInfo* info) {
  if (!info) return false;
  if (info->Flags & kTextFlags) return info->Format == VK_FMT_CSV;
  const char* name = info->Name;
  const char* base = name;
  for (const char* p = name; *p && p < name + sizeof info->Name; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  const char* dot = std::strrchr(base, '.');
  if (!dot) return false;
  const char* ext = dot + 1;
  return std::strlen(ext) == 3 && std::tolower((unsigned char)ext[0]) == 'c' &&
         std::tolower((unsigned char)ext[1]) == 's' && std::tolower((unsigned char)ext[2]) == 'v';
}

int TxtFilter_Info(FilterInfoRecord* r) {
  if (!r || !r->FileInfo) return VK_ERR_INVALID_PARAMETER;
  const TxtLoadOptions options = OptionsOf(r->TxtOptions);
  if (!options.Force && !TxtFilter_IsTextFormat(r->FileInfo)) return VK_ERR_FORMAT;

  RenderSettings settings = r->Settings;
  if (settings.XResolution == 0) settings.XResolution = 96;
  if (settings.YResolution == 0) settings.YResolution = 96;
  if (settings.PageWidth == 0) settings.PageWidth = 8.5;
  if (settings.PageHeight == 0) settings.PageHeight = 11;
  if (r->NormaliseSettings) {
    int st = r->NormaliseSettings(settings.Unit, &settings, 1, settings.PageWidth, settings.PageHeight);
    if (st != VK_SUCCESS) return st;
  }

  VKRHANDLE handle = r->File > 0 ? (VKRHANDLE)r->File : VK_INVALID_RHANDLE;
  if (handle != VK_INVALID_RHANDLE && V_RedirectedSeek(handle, 0, VK_SEEK_SET) < 0) return VK_ERR_FILE_SEEK;
  const int32_t requested = r->Options ? r->Options->PageNumber : 1;
  const bool infoOnly = requested == VK_PAGE_INFO_ONLY;

  // CSV files have no workbook conversion here: they are laid out as the
  // plain text they are.
  TxtPage* page = nullptr;
  int st = TxtPage_Create(&page, &settings, r->UnitConvert, handle, r->FileName, nullptr, 0, &options, r->Slot,
                          nullptr);
  if (st != VK_SUCCESS) return st;
  page->status = r->Status;
  if (r->DocCore) {
    page->docCoreMode = 1;
    page->docCore = r->DocCore;
  }
  page->targetPage = 0;
  if (!infoOnly) st = TxtPage_Layout(page);
  if (st == VK_SUCCESS) FillPageInfo(r->FileInfo, page, infoOnly ? 1 : requested);
  TxtPage_Free(page, 1, r->Slot, st != VK_SUCCESS);
  return st;
}

int TxtFilter_Load(FilterLoadRecord* r) {
  if (!r || !r->FileInfo || !r->Bitmap) return VK_ERR_INVALID_PARAMETER;
  const TxtLoadOptions options = OptionsOf(r->TxtOptions);
  if (!options.Force && !TxtFilter_IsTextFormat(r->FileInfo)) return VK_ERR_FORMAT;

  // The page is the destination bitmap; margins come in the settings' unit.
  RenderSettings settings = r->Settings;
  const BITMAPHANDLE* b = r->Bitmap;
  settings.XResolution = b->XResolution > 0 ? b->XResolution : 96;
  settings.YResolution = b->YResolution > 0 ? b->YResolution : 96;
  int32_t width = b->Width, height = b->Height;
  if (b->ViewPerspective >= 5 && b->ViewPerspective <= 8) std::swap(width, height);
  const int32_t unit = settings.Unit;
  settings.PageWidth = ToInches(r->UnitConvert, 1, settings.XResolution, 0, width);
  settings.PageHeight = ToInches(r->UnitConvert, 0, settings.YResolution, 0, height);
  settings.LeftMargin = ToInches(r->UnitConvert, 1, settings.XResolution, unit, settings.LeftMargin);
  settings.RightMargin = ToInches(r->UnitConvert, 1, settings.XResolution, unit, settings.RightMargin);
  settings.TopMargin = ToInches(r->UnitConvert, 0, settings.YResolution, unit, settings.TopMargin);
  settings.BottomMargin = ToInches(r->UnitConvert, 0, settings.YResolution, unit, settings.BottomMargin);
  settings.Unit = 1;
  settings.PageSizeMode = 0;

  vkdrw::Engine* engine = static_cast<vkdrw::Engine*>(r->Engine);
  TxtPage* page = nullptr;
  int st = TxtPage_Create(&page, &settings, r->UnitConvert, VK_INVALID_RHANDLE, r->FileName, engine, engine ? 0 : 1,
                          &options, r->Slot, r);
  if (st != VK_SUCCESS) return st;
  page->status = r->Status;
  int32_t target = r->Options ? r->Options->PageNumber : 1;
  if (target < 1) target = 1;
  if (page->table.pageCount > 0 && page->table.pageCount < target) target = page->table.pageCount;
  page->targetPage = target;
  st = TxtPage_Layout(page);
  if (st == VK_SUCCESS && page->table.pageCount > 0 && page->table.pageCount < target) {
    // Past the end: the last page, started from the table just made.
    page->targetPage = page->table.pageCount;
    st = TextLineReader_Reset(page->reader, 0);
    if (st == VK_SUCCESS) st = TxtPage_Layout(page);
  }
  TxtPage_Free(page, 0, r->Slot, 0);
  if (st == VK_SUCCESS && !engine) st = TxtPage_DeliverRows(page, r->FileInfo, r->Callback, r->UserData);
  TxtPage_Free(page, 1, nullptr, 0);
  return st;
}

void TxtFilter_FreeBlock(void* block) {
  if (!block) return;
  V_LocalFree(block, VK_SRC);
}
