/*
 * Answers information and load requests for plain text and CSV files. Plain text goes through a
 * TxtPage: the settings are brought to inches, the page is created and laid out, and its
 * measurements or pixel rows go back to the host. CSV is converted to an XLSX package in memory
 * and handed to a nested filter through the callbacks in the record. The host's slot links the two
 * requests: information keeps the package and the nested filter's block there, and a later load
 * reuses them instead of converting again.
 */
#include "TxtFilter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "CsvFilter.h"
#include "FilterData.h"
#include "TxtPage.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kTextFlags = 0x3000;

// True when the three low bytes are equal and the top byte is zero: 0x808080 passes, 0x808081 does
// not, and a value with anything in the top byte is never grey.
bool IsGrey(uint32_t c) {
  const uint32_t r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
  return (c >> 24) == 0 && r == g && g == b;
}

// Text options of the call, or the defaults when the host gave none.
TxtLoadOptions OptionsOf(const TxtLoadOptions* given) {
  return given ? *given : TxtFilter_DefaultOptions();
}

// Unit 1 is already inches and returns unchanged. The host's converter has priority; without it
// unit 2 is divided by 25.4 and other units count as pixels, so 48 at 96 dpi gives 0.5. A dpi of
// zero or less counts as 96.
double ToInches(UnitConvertFunction convert, int32_t horizontal, int32_t dpi, int32_t unit, double value) {
  if (unit == 1) return value;
  if (convert) return convert(horizontal, dpi, unit, dpi, 1, value);
  return unit == 2 ? value / 25.4 : value / (dpi > 0 ? dpi : 96);
}

void FillPageInfo(FilterFileInfo* info, const TxtPage* page, int32_t requested) {
  const int32_t pages = TxtPage_PageCount(page);
  info->Format = VK_FMT_TEXT;
  info->One = 1;
  // The hint is 2 only if text, page and text background are all grey; one coloured value makes it
  // 1.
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
  // Bytes per row are rounded up from bits, then multiplied by the rows: 816 x 1056 pixels give
  // 2448 * 1056 = 2585088. The casts come first so that large pages are multiplied in 64 bits.
  info->SizeDisk = (uint64_t)page->pageHeight * (((uint64_t)page->pageWidth * 24 + 7) >> 3);
  std::memset(info->Compression, 0, sizeof info->Compression);
  std::strcpy(info->Compression, "None");
  if (TextLineReader_HasMark(page->reader)) info->Flags |= VK_FI_HAS_BOM;
}

constexpr int32_t kFormatXlsxPackage = 351;
constexpr int VK_ERR_LIST_ENTRY_TAKEN = -1935;

// A block of this slot with the tag, and its recorded size.
void* FindEntry(const FilterDataSlot* slot, uint32_t tag, uint64_t* size) {
  void* block = FilterData_FindBlock(slot, tag);
  *size = 0;
  if (!block) return nullptr;
  // A slot holds either one plain block, whose size is in the slot itself, or a list, whose sizes
  // are in its entries. The search returns only the pointer, so the list is walked again to find
  // the matching size.
  if (slot->Block == block) {
    *size = slot->Size;
    return block;
  }
  const auto* list = static_cast<const FilterDataList*>(slot->Block);
  for (int32_t i = 0; i < list->Count; ++i)
    if (list->Entries[i].Block == block) *size = list->Entries[i].Size;
  return block;
}

// The slot's list when it is one of at least two entries.
FilterDataList* ListOf(FilterDataSlot* slot) {
  if (!slot || slot->Kind != VK_KIND_LIST || !FilterData_IsValidList(slot->Block, slot->Size)) return nullptr;
  return static_cast<FilterDataList*>(slot->Block);
}

// Services 14 (save) and 13 (restore) of the host around a nested call.
struct HostState {
  // Stays null unless the host offers both services, and so tells the destructor whether there is
  // anything to put back.
  RestoreStateFunction restore = nullptr;
  uint64_t saved = 0;
  explicit HostState(ServiceGetter get) {
    if (!get) return;
    auto save = reinterpret_cast<SaveStateFunction>(get(14));
    restore = reinterpret_cast<RestoreStateFunction>(get(13));
    if (!save || !restore) {
      restore = nullptr;
      return;
    }
    saved = save();
    // The nested call runs with the saved state plus these upper bits; the destructor restores the
    // plain saved value on every way out of the scope.
    restore(saved | (0x4Bull << 32));
  }
  ~HostState() {
    if (restore) restore(saved);
  }
};

// The package of the CSV file: the slot's "TXT0" block, or a new one
// (*made set; free with V_LocalFree).
int CsvPackageOf(FilterDataSlot* slot, VKRHANDLE handle, const char* path, const TxtLoadOptions& options,
                 const CsvOptions* csv, const uint8_t** package, uint64_t* size, uint8_t** made, int32_t* mark) {
  *made = nullptr;
  uint64_t blockSize = 0;
  if (const void* block = FindEntry(slot, kTxtPackageTag, &blockSize)) {
    // The first four bytes are the tag and the package follows them. A block with nothing after
    // the tag counts as absent, and the file is converted anew.
    if (blockSize > 4) {
      *package = static_cast<const uint8_t*>(block) + 4;
      *size = blockSize - 4;
      return VK_SUCCESS;
    }
  }
  bool opened = false;
  // A handle passed in belongs to the caller and stays open. Only one opened here from the path is
  // closed, and that happens before the read status is looked at, so a failed read does not leak
  // it.
  if (handle == VK_INVALID_RHANDLE) {
    handle = path ? V_RedirectedOpenA(path, 0, 256) : VK_INVALID_RHANDLE;
    if (handle == VK_INVALID_RHANDLE || handle == 0) return VK_ERR_FILE_OPEN;
    opened = true;
  }
  std::string text;
  int st = CsvFilter_ReadFile(&text, handle, options.EncodingHint, mark);
  if (opened) V_RedirectedClose(handle);
  if (st != VK_SUCCESS) return st;
  st = CsvFilter_ConvertToXlsx(text, made, size, csv);
  if (st != VK_SUCCESS) return st;
  *package = *made;
  return VK_SUCCESS;
}

// The nested filter's block goes into entry 1 of the slot's list.
int KeepNestedBlock(FilterDataSlot* slot, void* block, uint64_t size, int32_t kind) {
  if (!slot) return VK_ERR_NULL_POINTER;
  int st = FilterData_ReserveList(slot, 2);
  if (st != VK_SUCCESS) return st;
  auto* list = static_cast<FilterDataList*>(slot->Block);
  FilterDataEntry& e = list->Entries[1];
  // Another block already in entry 1 is refused rather than overwritten, since the list holds the
  // pointer needed to free it. Storing the same block again is allowed and just refreshes its size
  // and kind.
  if (e.Block && e.Block != block) return VK_ERR_LIST_ENTRY_TAKEN;
  e.Block = block;
  e.Size = size;
  // A default kind is replaced by the slot's own value, so the entry records a definite one.
  e.Kind = kind == VK_KIND_DEFAULT ? slot->KindValue : kind;
  e.Flags = 0;
  if (list->Count < 2) list->Count = 2;
  return VK_SUCCESS;
}

// A "TXT0" block of the package, kept unless the slot has no room for it.
void KeepPackage(FilterDataSlot* slot, const uint8_t* package, uint64_t size) {
  // One package per slot is enough: a second request finds the first by its tag and leaves it. The
  // function reports no failure, because without the copy a later load simply converts the file
  // again.
  if (!slot || FilterData_FindBlock(slot, kTxtPackageTag)) return;
  auto* block = static_cast<uint8_t*>(V_LocalAlloc((size_t)size + 4, 1, VK_SRC));
  if (!block) return;
  std::memcpy(block, &kTxtPackageTag, 4);
  std::memcpy(block + 4, package, (size_t)size);
  // An empty slot takes the copy as its single block. If the slot already has a list, entry 0 is
  // used when it is free; in any other case the copy is dropped at the end.
  if (!slot->Block) {
    slot->Block = block;
    slot->Size = size + 4;
    slot->Kind = slot->KindValue;
    return;
  }
  if (slot->Kind == VK_KIND_LIST && FilterData_Tag(slot->Block) == VK_TAG_LIST) {
    auto* list = static_cast<FilterDataList*>(slot->Block);
    if (list->TotalSize >= FilterDataList_Size(2) && (!list->Entries[0].Block || list->Entries[0].Block == block)) {
      list->Entries[0] = FilterDataEntry{block, size + 4, slot->KindValue, 0};
      if (list->Count < 1) list->Count = 1;
      return;
    }
  }
  V_LocalFree(block, VK_SRC);
}

int CsvInfo(FilterInfoRecord* r, const TxtLoadOptions& options, VKRHANDLE handle, int32_t requested) {
  const uint8_t* package = nullptr;
  uint64_t size = 0;
  uint8_t* made = nullptr;
  int32_t mark = 0;
  int st = CsvPackageOf(r->Slot, handle, r->FileName, options, &r->Csv, &package, &size, &made, &mark);
  if (st != VK_SUCCESS) return st;
  // The package may already have been made at this point, so each early return from here on has to
  // free it. V_LocalFree is also reached with null when the package came from the slot.
  if (!r->InfoFromMemory) {
    V_LocalFree(made, VK_SRC);
    return VK_ERR_NULL_POINTER;
  }
  FilterFileInfo nested = {};
  nested.uStructSize = VK_FILEINFO_SIZE;
  nested.Format = kFormatXlsxPackage;
  nested.Flags = VK_FI_SUBREQUEST;
  FilterLoadOptions nestedOptions = {};
  nestedOptions.uStructSize = VK_LOADOPTIONS_SIZE;
  if (r->Options) {
    nestedOptions.CopiedWord = r->Options->CopiedWord;
    nestedOptions.PageNumber = r->Options->PageNumber;
  }
  const uint32_t mode = r->Slot ? (VK_SLOT_COUNT_PAGES | VK_SLOT_KEEP_BLOCK) : VK_SLOT_COUNT_PAGES;
  void* supplied = nullptr;
  if (FilterDataList* list = ListOf(r->Slot)) {
    // The block kept by an earlier request goes back to the nested filter. Its pointer is
    // remembered to tell it from a new block afterwards.
    supplied = list->Entries[1].Block;
    nestedOptions.Flags |= VK_LO_SUBBLOCK_SUPPLIED;
    nestedOptions.SubBlock = supplied;
    nestedOptions.SubBlockSize = list->Entries[1].Size;
    nestedOptions.SubBlockKind = list->Entries[1].Kind;
  }
  {
    // The inner scope ends the changed host state right after the nested call, before the slot is
    // touched.
    HostState state(r->GetService);
    st = r->InfoFromMemory(package, &nested, VK_FILEINFO_SIZE, size, mode, &nestedOptions);
  }
  if (st != VK_SUCCESS) {
    V_LocalFree(made, VK_SRC);
    return st;
  }
  int kept = VK_SUCCESS;
  // The nested filter may return the very block it was given, which is already in the list; only a
  // different one is stored.
  if (nested.SubBlock && nested.SubBlock != supplied)
    kept = KeepNestedBlock(r->Slot, nested.SubBlock, nested.SubBlockSize, nested.SubBlockKind);
  // The nested block goes first because storing it reserves a list of two entries, in which the
  // package then finds entry 0. If that storing failed, the package is not kept and the error is
  // returned, though the file information is still filled in.
  if (kept == VK_SUCCESS) KeepPackage(r->Slot, package, size);

  FilterFileInfo* info = r->FileInfo;
  info->One = nested.One;
  info->ColorHint = nested.ColorHint;
  info->XResolution = nested.XResolution;
  info->YResolution = nested.YResolution;
  info->Width = nested.Width;
  info->Height = nested.Height;
  // The depth is settled before SizeDisk is computed from it: a nested depth of 0 becomes 24,
  // otherwise the size would come out as 0.
  info->BitsPerPixel = nested.BitsPerPixel ? nested.BitsPerPixel : 24;
  info->TotalPages = nested.TotalPages;
  info->HasInches = nested.HasInches;
  info->PageWidthInches = nested.PageWidthInches;
  info->PageHeightInches = nested.PageHeightInches;
  info->InchesUnit = nested.InchesUnit;
  info->Format = VK_FMT_CSV;
  const int32_t pages = std::max(1, nested.TotalPages);
  info->PageNumber = requested < 1 ? 1 : std::min(requested, pages);
  // Negative dimensions count as 0, since the cast to unsigned would turn them into enormous
  // sizes.
  info->SizeDisk = (uint64_t)std::max(0, info->Height) *
                   (((uint64_t)std::max(0, info->Width) * (uint64_t)info->BitsPerPixel + 7) >> 3);
  std::memset(info->Compression, 0, sizeof info->Compression);
  std::strcpy(info->Compression, "None");
  if (mark) info->Flags |= VK_FI_HAS_BOM;
  V_LocalFree(made, VK_SRC);
  return kept;
}

int CsvLoad(FilterLoadRecord* r, const TxtLoadOptions& options) {
  const uint8_t* package = nullptr;
  uint64_t size = 0;
  uint8_t* made = nullptr;
  HostState state(r->GetService);
  int st = CsvPackageOf(r->Slot, VK_INVALID_RHANDLE, r->FileName, options, &r->Csv, &package, &size, &made, nullptr);
  if (st != VK_SUCCESS) return st;
  // For the nested call the record describes the package instead of the CSV file. After a
  // successful load the format is set back to CSV.
  r->FileInfo->Flags = VK_FI_SUBREQUEST;
  r->FileInfo->Format = kFormatXlsxPackage;
  FilterLoadOptions cached = {};
  FilterLoadOptions* loadOptions = r->Options;
  // With a package from the slot, the nested block kept beside it is passed on too. The host's
  // options are copied first, so its own record is not changed; with a newly made package they are
  // passed as they are.
  if (!made) {
    if (r->Options) cached = *r->Options;
    cached.uStructSize = VK_LOADOPTIONS_SIZE;
    cached.Flags |= VK_LO_SUBBLOCK_SUPPLIED;
    if (FilterDataList* list = ListOf(r->Slot)) {
      cached.SubBlock = list->Entries[1].Block;
      cached.SubBlockSize = list->Entries[1].Size;
      cached.SubBlockKind = list->Entries[1].Kind;
    } else {
      // Without a list there is no nested block to offer, so the flag is cleared again, also when
      // the host's options carried it.
      cached.Flags &= ~VK_LO_SUBBLOCK_SUPPLIED;
    }
    loadOptions = &cached;
  }
  // An engine takes precedence over the bitmap. A missing callback on the chosen road gives an
  // error, not a fall back to the other road.
  if (r->Engine) {
    st = r->LoadEngineMemory ? r->LoadEngineMemory(package, nullptr, size, loadOptions, r->FileInfo, r->Engine)
                             : VK_ERR_NULL_POINTER;
  } else if (r->LoadBitmapMemory && r->Bitmap) {
    const BITMAPHANDLE* b = r->Bitmap;
    st = r->LoadBitmapMemory(package, r->Bitmap, b->uStructSize, b->BitsPerPixel, b->Order, 32, r->Callback,
                             r->UserData, size, loadOptions, r->FileInfo);
  } else {
    st = VK_ERR_NULL_POINTER;
  }
  if (st == VK_SUCCESS) r->FileInfo->Format = VK_FMT_CSV;
  V_LocalFree(made, VK_SRC);
  return st;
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
  // The format number counts only together with one of the text flags; the accept flag below is
  // enough alone, whatever the format.
  if ((info->Format == VK_FMT_TEXT || info->Format == VK_FMT_CSV) && (info->Flags & kTextFlags)) return true;
  return (info->Flags & VK_FI_ACCEPT_AS_TEXT) != 0;
}

bool TxtFilter_IsCsv(const FilterFileInfo* info) {
  if (!info) return false;
  // With a text flag set, the format number decides and the name is ignored. Otherwise the
  // extension does, in any letter case.
  if (info->Flags & kTextFlags) return info->Format == VK_FMT_CSV;
  // The name need not be terminated inside the record.
  const char* name = info->Name;
  const size_t length = strnlen(name, sizeof info->Name);
  size_t base = 0, dot = length;
  for (size_t i = 0; i < length; ++i) {
    // Each separator starts a new base name and forgets earlier dots, so "data.csv/notes" has no
    // extension. The last dot wins: "a.csv.txt" is not CSV, while ".csv" alone is.
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') base = i + 1, dot = length;
    else if (name[i] == '.') dot = i;
  }
  if (dot == length || dot < base || length - dot - 1 != 3) return false;
  const char* ext = name + dot + 1;
  return std::tolower((unsigned char)ext[0]) == 'c' && std::tolower((unsigned char)ext[1]) == 's' &&
         std::tolower((unsigned char)ext[2]) == 'v';
}

int TxtFilter_Info(FilterInfoRecord* r) {
  if (!r || !r->FileInfo) return VK_ERR_INVALID_PARAMETER;
  const TxtLoadOptions options = OptionsOf(r->TxtOptions);
  if (!options.Force && !TxtFilter_IsTextFormat(r->FileInfo)) return VK_ERR_FORMAT;

  RenderSettings settings = r->Settings;
  // Only zero values get defaults: a page of 8.5 by 11 at 96 dpi, or 816 by 1056 pixels. This
  // comes before the host normalises the settings, so that it works on filled values.
  if (settings.XResolution == 0) settings.XResolution = 96;
  if (settings.YResolution == 0) settings.YResolution = 96;
  if (settings.PageWidth == 0) settings.PageWidth = 8.5;
  if (settings.PageHeight == 0) settings.PageHeight = 11;
  if (r->NormaliseSettings) {
    int st = r->NormaliseSettings(settings.Unit, &settings, 1, settings.PageWidth, settings.PageHeight);
    if (st != VK_SUCCESS) return st;
  }

  VKRHANDLE handle = r->File > 0 ? (VKRHANDLE)r->File : VK_INVALID_RHANDLE;
  // A handle from the host may stand anywhere in the file, so it is rewound before either road
  // reads from it.
  if (handle != VK_INVALID_RHANDLE && V_RedirectedSeek(handle, 0, VK_SEEK_SET) < 0) return VK_ERR_FILE_SEEK;
  const int32_t requested = r->Options ? r->Options->PageNumber : 1;
  const bool infoOnly = requested == VK_PAGE_INFO_ONLY;

  if (TxtFilter_IsCsv(r->FileInfo)) return CsvInfo(r, options, handle, infoOnly ? 1 : requested);
  TxtPage* page = nullptr;
  int st = TxtPage_Create(&page, &settings, r->UnitConvert, handle, r->FileName, nullptr, 0, &options, r->Slot,
                          nullptr);
  if (st != VK_SUCCESS) return st;
  page->status = r->Status;
  if (r->DocCore) {
    page->docCoreMode = 1;
    page->docCore = r->DocCore;
  }
  // No page has number 0, so the layout measures and counts every page without drawing one.
  page->targetPage = 0;
  // An information-only request skips the layout; its page count is whatever the page context
  // knows after creation.
  if (!infoOnly) st = TxtPage_Layout(page);
  if (st == VK_SUCCESS) FillPageInfo(r->FileInfo, page, infoOnly ? 1 : requested);
  TxtPage_Free(page, 1, r->Slot, st != VK_SUCCESS);
  return st;
}

int TxtFilter_Load(FilterLoadRecord* r) {
  if (!r || !r->FileInfo || !r->Bitmap) return VK_ERR_INVALID_PARAMETER;
  const TxtLoadOptions options = OptionsOf(r->TxtOptions);
  if (!options.Force && !TxtFilter_IsTextFormat(r->FileInfo)) return VK_ERR_FORMAT;

  if (TxtFilter_IsCsv(r->FileInfo)) return CsvLoad(r, options);
  // The page is the destination bitmap; margins come in the settings' unit.
  RenderSettings settings = r->Settings;
  const BITMAPHANDLE* b = r->Bitmap;
  settings.XResolution = b->XResolution > 0 ? b->XResolution : 96;
  settings.YResolution = b->YResolution > 0 ? b->YResolution : 96;
  int32_t width = b->Width, height = b->Height;
  // These four view values swap the sides before the page is sized: a bitmap of 800 x 600 is laid
  // out as a page of 600 x 800.
  if (b->ViewPerspective >= 5 && b->ViewPerspective <= 8) std::swap(width, height);
  // The margins are still in this unit while the bitmap's sides are in pixels, unit 0.
  // Settings.Unit may become 1 only after all six values are converted.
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
  // A page count known from an earlier request limits the target now and saves the second layout
  // below. An unknown count is 0 and leaves the target alone.
  if (page->table.pageCount > 0 && page->table.pageCount < target) target = page->table.pageCount;
  page->targetPage = target;
  st = TxtPage_Layout(page);
  if (st == VK_SUCCESS && page->table.pageCount > 0 && page->table.pageCount < target) {
    // Past the end: the last page, started from the table just made.
    page->targetPage = page->table.pageCount;
    st = TextLineReader_Reset(page->reader, 0);
    if (st == VK_SUCCESS) st = TxtPage_Layout(page);
  }
  // The slot is served here while the page itself lives on: TxtPage_DeliverRows still reads its
  // bitmap. The second call, after the rows are out, releases the page.
  TxtPage_Free(page, 0, r->Slot, 0);
  if (st == VK_SUCCESS && !engine) st = TxtPage_DeliverRows(page, r->FileInfo, r->Callback, r->UserData);
  TxtPage_Free(page, 1, nullptr, 0);
  return st;
}

void TxtFilter_FreeBlock(void* block) {
  if (!block) return;
  // A list made here holds this plug-in's package and the nested filter's
  // block; the host frees the nested block through its own filter.
  V_LocalFree(block, VK_SRC);
}
