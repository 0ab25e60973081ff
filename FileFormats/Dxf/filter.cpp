// The plug-in's entry points: identify a DXF text file, read it once into a
// vector drawing kept in the host's filter-data slot, and paint it into a
// page delivered row by row.
#include <algorithm>
#include <cstring>
#include <vector>
#include <strings.h>

#include "FilterData.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "dxf.h"

namespace vfdxf {

namespace {

constexpr uint32_t kDxfTag = 0x20465844u;  // "DXF " in memory order
constexpr int32_t kMaxPageSide = 32768;

struct DxfCacheBlock {
  uint32_t tag;
  VecDrawing* vector;
  int32_t ownsVector;
  char version[16];  // $ACADVER of the read, for the calls that reuse the drawing
  int32_t budget;  // the drawing's verdict on the work budget (see WithinBudget)
  PatternGroups* patterns;  // of a drawing the block owns, once read (see GroupsOf)
};

int Probe(VKRHANDLE file) {
  const int64_t at = V_RedirectedSeek(file, 0, VK_SEEK_CUR);
  char bytes[257] = {};
  const int32_t got = V_RedirectedRead(file, bytes, 256);
  if (at >= 0) V_RedirectedSeek(file, at, VK_SEEK_SET);
  if (got <= 0) return VK_ERR_FILE_READ;
  bytes[got < 255 ? got : 255] = 0;
  char* save = nullptr;
  const char* first = strtok_r(bytes, " \t\r\n", &save);
  if (!first) return VK_ERR_FORMAT;
  if (strcasecmp(first, "999") == 0) return kOk;
  const char* second = strtok_r(nullptr, " \t\r\n", &save);
  return std::strcmp(first, "0") == 0 && second && strcasecmp(second, "SECTION") == 0 ? kOk : VK_ERR_FORMAT;
}

VecDrawing* NewVector() {
  auto* v = static_cast<VecDrawing*>(V_LocalAllocInit(1, sizeof(VecDrawing), VK_SRC));
  if (v) V_VecInit(v);
  return v;
}

void FreeVector(VecDrawing* v) {
  if (!v) return;
  V_VecFree(v);
  V_LocalFree(v, VK_SRC);
}

// What was worked out from the block's drawing, dropped when it changes.
void ForgetDrawing(DxfCacheBlock* block) {
  block->budget = 0;
  FreePatternGroups(block->patterns);
  block->patterns = nullptr;
}

void FreeCacheBlock(DxfCacheBlock* block) {
  if (!block) return;
  ForgetDrawing(block);
  if (block->ownsVector) FreeVector(block->vector);
  block->vector = nullptr;
  V_GlobalFree(block);
}

void Widen(VecDrawing* v) {
  VecPoint lo = {}, hi = {};
  if (V_VecGetParallelogram(v, &lo, &hi) != kOk) return;
  // A flat drawing (one straight line) would fit no page: its flat side
  // gets the other's length, a lone point one unit each way.
  const double w = hi.x - lo.x, h = hi.y - lo.y;
  if (!(w > 0) && !(h > 0)) lo.x -= 0.5, hi.x += 0.5, lo.y -= 0.5, hi.y += 0.5;
  else if (!(h > 0)) lo.y -= w / 2, hi.y += w / 2;
  else if (!(w > 0)) lo.x -= h / 2, hi.x += h / 2;
  const double dx = (hi.x - lo.x) * 0.005, dy = (hi.y - lo.y) * 0.005;
  lo.x -= dx, hi.x += dx, lo.y -= dy, hi.y += dy;
  V_VecSetParallelogram(v, &lo, &hi);
}

int Read(VecDrawing* v, VKRHANDLE file, FilterInfoRecord* info, FilterLoadRecord* load, std::string* version) {
  DxfReader reader;
  InitReader(&reader);
  reader.infoOnly = info ? 1 : 0;
  reader.infoRecord = info;
  reader.loadRecord = load;
  const int st = ReadDrawing(&reader, v, file);
  Widen(v);
  if (version) *version = reader.versionText;
  ReleaseReader(&reader);
  return st;
}

int FormatOf(const char* version) {
  return strcasecmp(version, "AC1006") == 0 || strcasecmp(version, "AC1009") == 0 ? 58 : 290;
}

int Info(FilterInfoRecord* record) {
  if (!record || !record->FileInfo) return VK_ERR_INVALID_PARAMETER;
  SetDarkBackground(record->DxfDarkBackground != 0);
  const VKRHANDLE file = (VKRHANDLE)record->File;
  if (file == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  V_RedirectedSeek(file, 0, VK_SEEK_SET);
  int st = Probe(file);
  if (st != kOk) return st;
  auto* block = static_cast<DxfCacheBlock*>(record->Slot ? FilterData_FindBlock(record->Slot, kDxfTag) : nullptr);
  const bool found = block != nullptr;
  if (!block) {
    block = static_cast<DxfCacheBlock*>(V_GlobalAllocInit(sizeof(DxfCacheBlock), VK_SRC));
    if (!block) return VK_ERR_NO_MEMORY;
    block->tag = kDxfTag;
  }
  auto dropNew = [&]() {
    if (!found) FreeCacheBlock(block);
  };
  VecDrawing* vector = nullptr;
  bool read = true;
  if (record->VectorDrawing) {
    if (block->vector && block->vector != record->VectorDrawing && block->ownsVector) FreeVector(block->vector);
    block->vector = nullptr;
    block->ownsVector = 0;
    ForgetDrawing(block);
    vector = static_cast<VecDrawing*>(record->VectorDrawing);
  } else if (block->vector) {
    vector = block->vector;
    read = false;
  } else {
    vector = NewVector();
    if (!vector) {
      dropNew();
      return VK_ERR_NO_MEMORY;
    }
    block->vector = vector;
    block->ownsVector = 1;
    ForgetDrawing(block);
  }
  if (read) {
    std::string version;
    st = Read(vector, file, record, nullptr, &version);
    std::strncpy(block->version, version.c_str(), sizeof(block->version) - 1);
    if (st != kOk) {
      // A failed first read leaves the slot as it found it.
      dropNew();
      return st;
    }
  }
  FilterFileInfo* fi = record->FileInfo;
  VecPoint lo = {}, hi = {};
  V_VecGetParallelogram(vector, &lo, &hi);
  fi->HasExtents = 1;
  fi->ExtentsSize = 64;
  std::memcpy(&fi->ExtentsMin, &lo, sizeof(VecPoint));
  std::memcpy(&fi->ExtentsMax, &hi, sizeof(VecPoint));
  fi->ExtentsEnd = -1;
  const int32_t bpp = record->OutputBitsPerPixel > 0 ? record->OutputBitsPerPixel : 24;
  uint32_t width = record->OutputWidth > 0 ? (uint32_t)record->OutputWidth : 640;
  uint32_t height = record->OutputHeight > 0 ? (uint32_t)record->OutputHeight : 480;
  if (record->BackgroundFlag) V_VecSetBackgroundColor(vector, record->BackgroundColor);
  if (record->SizeMode != 1) {
    st = V_VecGetSize(vector, record->SizeMode, &width, &height);
    if (st != kOk && st != 2) {
      dropNew();
      return st;
    }
  }
  // A drawing of 1 by 10^9 units fits no bitmap: the page is capped.
  if (width > (uint32_t)kMaxPageSide) width = kMaxPageSide;
  if (height > (uint32_t)kMaxPageSide) height = kMaxPageSide;
  if (!found) {
    FilterDataSlot* slot = record->Slot;
    if (slot && FilterData_AddBlock(slot, -1, block, 0) == kOk) {
      // stored: the host frees it with fltFreeData
    } else {
      FreeCacheBlock(block);
      block = nullptr;
    }
  }
  fi->Format = FormatOf(block ? block->version : "");
  fi->Width = (int32_t)width;
  fi->Height = (int32_t)height;
  fi->BitsPerPixel = bpp;
  fi->SizeDisk = (uint64_t)height * (((uint64_t)width * (uint64_t)bpp + 7) / 8);
  fi->One = 1;
  fi->ColorHint = 1;
  if (record->Options) {
    fi->XResolution = record->Options->XResolution;
    fi->YResolution = record->Options->YResolution;
  }
  return kOk;
}

// Whether the drawing's pages fit the work budget, worked out on the first
// ask into `*known` (0 not yet, 1 yes, 2 no). Pages loaded at once may each
// work it out, to the same end.
bool WithinBudget(VecDrawing* vector, int32_t* known) {
  int32_t verdict = __atomic_load_n(known, __ATOMIC_ACQUIRE);
  if (verdict == 0) {
    verdict = PageWithinBudget(vector) ? 1 : 2;
    __atomic_store_n(known, verdict, __ATOMIC_RELEASE);
  }
  return verdict == 1;
}

// The pattern groups of a drawing the slot keeps, read on its first page:
// calls at once may each read them, and the first to finish keeps its own.
// Null `known` (a drawing read for this page alone): read for the page.
const PatternGroups* GroupsOf(VecDrawing* vector, PatternGroups** known, PatternGroupsPtr* own) {
  if (!known) {
    own->reset(NewPatternGroups(vector));
    return own->get();
  }
  PatternGroups* groups = __atomic_load_n(known, __ATOMIC_ACQUIRE);
  if (groups) return groups;
  own->reset(NewPatternGroups(vector));
  if (!*own) return nullptr;
  if (__atomic_compare_exchange_n(known, &groups, own->get(), false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return own->release();
  return groups;  // another call's; ours goes with `own`
}

int RenderPage(FilterLoadRecord* load, VecDrawing* vector, int32_t* budget, PatternGroups** patterns) {
  if (!load->Callback) return VK_ERR_INVALID_PARAMETER;
  const int32_t width = load->PageWidth, height = load->PageHeight;
  if (width < 1 || height < 1 || width > kMaxPageSide || height > kMaxPageSide) return VK_ERR_INVALID_PARAMETER;
  if (!WithinBudget(vector, budget)) return VK_ERR_FORMAT;
  BITMAPHANDLE page;
  std::memset(&page, 0, sizeof(page));
  int st = V_InitBitmap(&page, sizeof(page), width, height, 24);
  if (st == kOk && load->Bitmap) page.Order = load->Bitmap->Order;
  if (st == kOk) st = V_AllocateBitmap(&page, VK_MEMORY_CONVENTIONAL);
  if (st != kOk) return st;
  V_FillBitmap(&page, V_VecGetBackgroundColor(vector));
  vkdrw::Engine* engine = nullptr;
  st = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &page);
  if (st != kOk) {
    V_FreeBitmap(&page);
    return st;
  }
  const VecRect view = {0, 0, width, height};
  V_VecSetViewport(vector, &view);
  {
    PatternGroupsPtr own;
    const PatternsForPage page(vector, GroupsOf(vector, patterns, &own), width, height);
    st = page.Fitted() ? V_VecDraw(engine, vector, 1) : VK_ERR_FORMAT;
  }
  V_Drw_Destroy(engine);
  if (st == kOk && load->Bitmap && load->Bitmap->BitsPerPixel > 0 && load->Bitmap->BitsPerPixel != 24)
    st = V_ColorResBitmap(&page, &page, sizeof(page), load->Bitmap->BitsPerPixel, 2, nullptr, nullptr, 0);
  if (st != kOk) {
    V_FreeBitmap(&page);
    return st;
  }
  const uint32_t bytes = (uint32_t)page.BytesPerLine;
  auto* row = static_cast<uint8_t*>(V_LocalAlloc(bytes ? bytes : 1, 1, VK_SRC));
  if (!row) {
    V_FreeBitmap(&page);
    return VK_ERR_NO_MEMORY;
  }
  st = V_IntAccessBitmap(&page, 0);
  for (int32_t i = 0; st == kOk && i < height; i++) {
    st = V_GetBitmapRow(&page, row, i, bytes);
    if (st < 1) break;
    const uint32_t flags = height == 1 ? 15u : (i == 0 ? 7u : (i == height - 1 ? 11u : 3u));
    st = load->Callback(load->FileInfo, load->Bitmap ? load->Bitmap : &page, row, flags, i, 1, load->UserData);
  }
  V_IntReleaseBitmap(&page, 0, st);
  V_LocalFree(row, VK_SRC);
  V_FreeBitmap(&page);
  return st;
}

int Load(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  const int32_t mode = record->Mode;
  if (mode == 1 && record->Slot && record->Slot->Block) return kOk;
  SetDarkBackground(record->DxfDarkBackground != 0);
  if (mode != 0 && mode != 1) return VK_ERR_FORMAT;
  if (mode == 1 && !record->VectorDrawing) return VK_ERR_INVALID_PARAMETER;
  if (mode == 0 && record->Slot) {
    auto* block = static_cast<DxfCacheBlock*>(FilterData_FindBlock(record->Slot, kDxfTag));
    if (block && block->vector)
      return RenderPage(record, block->vector, &block->budget, block->ownsVector ? &block->patterns : nullptr);
  }
  if (!record->FileName) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE file = V_RedirectedOpenA(record->FileName, 0x8000, 0x100);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  VecDrawing* vector = mode == 1 ? static_cast<VecDrawing*>(record->VectorDrawing) : NewVector();
  if (!vector) {
    V_RedirectedClose(file);
    return VK_ERR_NO_MEMORY;
  }
  int st = V_VecEmpty(vector);
  if (st == kOk) {
    V_VecSetBackgroundColor(vector, record->BackgroundFlag ? record->BackgroundColor : ColourOfIndex(0));
    st = Read(vector, file, nullptr, record, nullptr);
    if (st == kOk && record->Options &&
        (reinterpret_cast<const uint8_t*>(record->Options)[15] & 0x10)) {
      const VecUnit unit = {sizeof(VecUnit), 4};
      V_VecSetUnit(vector, &unit);
    }
  }
  V_RedirectedClose(file);
  if (mode == 1) return st;
  int32_t budget = 0;
  if (st == kOk) st = RenderPage(record, vector, &budget, nullptr);
  FreeVector(vector);
  return st;
}

}  // namespace

}  // namespace vfdxf

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  try {
    return vfdxf::Info(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  try {
    return vfdxf::Load(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// A vector drawing written as DXF: format 58 the AC1009 form, 290 the
// AC1012 form.
VK_EXPORT int fltSave(FilterSaveRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  if (record->Format != 58 && record->Format != 290) return VK_ERR_FORMAT;
  // A drawing comes as a vector save (kind 1); a page picture through the
  // host's bitmap road, as an IMAGE of a drawing of its own.
  if (record->VectorDrawing ? record->SaveKind != 1 : !record->Bitmap) return VK_ERR_INVALID_PARAMETER;
  try {
    return vfdxf::DxfSaveDrawing(record, record->Format == 58);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request) {
  try {
    return vfdxf::ReadMetadataItems(request);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltFreeData(void* block, int32_t keep) {
  if (keep != 0 || !block || FilterData_Tag(block) != vfdxf::kDxfTag) return VK_SUCCESS;
  vfdxf::FreeCacheBlock(static_cast<vfdxf::DxfCacheBlock*>(block));
  return VK_SUCCESS;
}

}  // extern "C"
