// libvfpub (format 371): EPUB books as pages. The book is unpacked and its
// chapters measured once per cache block; each chapter is handed to the host
// as HTML (format 369), and a book page maps to a chapter and a page inside
// it through the block's page table.
#include <cstring>
#include <new>

#include "EpubBook.h"
#include "FilterContract.h"
#include "HtmlRedirectSwitch.h"
#include "vkdrw.h"
#include "vkexport.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

const char kTag[4] = {'P', 'U', 'B', 0};


bool IsPub(const void* block) { return block && std::memcmp(block, kTag, 4) == 0; }

FilterDataList* WellFormedList(const FilterDataSlot* slot) {
  if (!slot || !slot->Block || slot->Kind != VK_KIND_LIST) return nullptr;
  auto* list = static_cast<FilterDataList*>(slot->Block);
  if (list->Tag != VK_TAG_LIST || list->Count < 2) return nullptr;
  if (slot->Size != 0 && slot->Size != list->TotalSize) return nullptr;
  if (list->TotalSize < 40 + 24 * static_cast<uint64_t>(list->Count - 1)) return nullptr;
  return list;
}

EpubBlock* FindBlock(const FilterDataSlot* slot) {
  if (!slot || !slot->Block) return nullptr;
  if (slot->Kind != VK_KIND_LIST) return IsPub(slot->Block) ? static_cast<EpubBlock*>(slot->Block) : nullptr;
  FilterDataList* list = WellFormedList(slot);
  if (!list) return nullptr;
  for (int32_t i = 0; i < list->Count; ++i)
    if (IsPub(list->Entries[i].Block)) return static_cast<EpubBlock*>(list->Entries[i].Block);
  return nullptr;
}

EpubBlock* NewBlock() {
  auto* block = new (std::nothrow) EpubBlock();
  if (!block) return nullptr;
  std::memcpy(block->tag, kTag, 4);
  block->package = new (std::nothrow) EpubPackage();
  block->book = new (std::nothrow) EpubBook();
  if (!block->package || !block->book) {
    Epub_FreeBlock(block);
    return nullptr;
  }
  block->package->storageMode = V_GetTempFileMode() == 3 ? 0 : 1;
  return block;
}

bool FolderMode(const EpubBlock* block) { return block->package->storageMode == 1; }

// Lays out every chapter through the host to count its pages, in spine
// order, and keeps the counts for later processes.
int MeasureChapters(EpubBlock* block, FilterInfoRecord* info, FilterLoadRecord* load) {
  EpubBook* book = block->book;
  try {
    block->pages.assign(static_cast<size_t>(book->spineCount), EpubChapterPages{0, 0});
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  block->totalPages = 0;
  block->countsFromCache = false;
  // The host's nested requests carry no status record: its stop is
  // asked here, between chapters.
  const StatusCallbackRecord* status = info ? info->Status : load ? load->Status : nullptr;
  for (int32_t p = 1; p <= book->spineCount; ++p) {
    if (Filter_PollStatus(status) != VK_SUCCESS) return VK_ERR_USER_ABORT;
    book->currentPosition = p;
    GrowBuffer html;
    std::string file;
    if (Epub_LoadChapter(&html, block->package, book, nullptr, &file) != 1) return VK_ERR_NO_MEMORY;
    const char* source = FolderMode(block) ? file.c_str() : "";
    const int st = HtmlPrep_InfoThroughHost(info, load, &block->layout, &html, source, p, 1);
    if (st != 1) return st;
    int32_t count = block->layout.pageCount < 0 ? 0 : block->layout.pageCount;
    if (count > 1000000 - block->totalPages) count = 1000000 - block->totalPages;
    block->pages[static_cast<size_t>(p - 1)] = {p - 1, count};
    block->totalPages += count;
    block->width = block->layout.pageWidth;
    block->height = block->layout.pageHeight;
  }
  EpubPageCache_Write(block->cacheKey, block->pages, block->width, block->height);
  return 1;
}

// Maps the requested page to a chapter and a page inside it; *reported: the
// page the book reports.
void MapPage(EpubBlock* block, int32_t requested, int32_t* reported) {
  EpubBook* book = block->book;
  if (requested < 1) requested = 1;
  const int32_t total = block->totalPages;
  if (block->pages.empty()) {
    block->chapter = book->currentPosition;
    block->pageInChapter = 0;
  } else if (requested > total) {
    block->chapter = static_cast<int32_t>(block->pages.size());
    block->pageInChapter = block->pages.back().pages;
    requested = total;
  } else {
    int32_t before = 0;
    for (size_t i = 0; i < block->pages.size(); ++i) {
      if (before + block->pages[i].pages >= requested) {
        block->chapter = static_cast<int32_t>(i + 1);
        block->pageInChapter = requested - before;
        break;
      }
      before += block->pages[i].pages;
    }
  }
  if (reported) *reported = requested;
}

// Unpacks, reads the package and counts every chapter's pages (first): from
// an earlier process's counts of the same book and settings when there are
// some, else by measuring. Then maps the requested page.
int Epub_PrepareBook(EpubBlock* block, const char* path, FilterInfoRecord* info, FilterLoadRecord* load,
                     bool first, int32_t requested, int32_t* reported) {
  EpubPackage* package = block->package;
  EpubBook* book = block->book;
  if (first) {
    int st = EpubZip_Unpack(path, package);
    if (st == 1) st = Epub_ReadContainer(path, package, &book->packagePath);
    if (st == 1) st = Epub_ReadPackage(path, package, book);
    if (st != 1) return st;
    const RenderSettings* settings = info ? &info->Settings : &load->Settings;
    const HtmlLoadOptions* options = info ? info->HtmlOptions : load->HtmlOptions;
    block->cacheKey = EpubPageCache_Key(path, package, settings, options);
    block->countsFromCache = EpubPageCache_Read(block->cacheKey, book->spineCount, &block->pages,
                                                &block->totalPages, &block->width, &block->height);
    if (!block->countsFromCache) {
      st = MeasureChapters(block, info, load);
      if (st != 1) return st;
    }
  }
  MapPage(block, requested, reported);
  return 1;
}

// The chosen chapter's text (memory mode, kept by the block) and file
// (folder mode), unless they are current.
int TakeChapter(EpubBlock* block) {
  if (block->htmlChapter == block->chapter && (FolderMode(block) ? !block->chapterPath.empty() : block->chapterHtml != nullptr))
    return 1;
  block->book->currentPosition = block->chapter;
  GrowBuffer html;
  std::string file;
  int32_t position = 0;
  const int st = Epub_LoadChapter(&html, block->package, block->book, &position, &file);
  if (st != 1) return st;
  if (FolderMode(block)) {
    block->chapterPath = file;
  } else {
    if (block->chapterHtml) V_LocalFree(block->chapterHtml, VK_SRC);
    block->chapterHtmlLength = html.length;
    block->chapterHtml = static_cast<char*>(html.Detach());
  }
  block->htmlChapter = block->chapter;
  return 1;
}

// The chosen chapter through the host's information call, which keeps the
// engine's converted chapter for the load.
int MeasureChosenChapter(EpubBlock* block, FilterInfoRecord* record) {
  GrowBuffer measured;
  if (FolderMode(block)) {
    // The text only has to be non-empty here; the host reads the file.
    if (measured.AppendBytes(" ", 1) != 1) return VK_ERR_NO_MEMORY;
  } else if (block->chapterHtml && measured.AppendBytes(block->chapterHtml, block->chapterHtmlLength) != 1) {
    return VK_ERR_NO_MEMORY;
  }
  return HtmlPrep_InfoThroughHostI(record, &block->layout, &measured, FolderMode(block) ? block->chapterPath.c_str() : "",
                                   block->chapter, block->pageInChapter);
}

int Epub_GetInfo(FilterInfoRecord* record) {
  FilterFileInfo* out = record->FileInfo;
  if (!out) return VK_ERR_INVALID_PARAMETER;
  // A document-core document asked of the information call: the chapters'
  // converted pages cannot be handed on from here, and an empty document
  // must not pass for the book.
  if (record->DocCore) return VK_ERR_NOT_AVAILABLE;
  EpubBlock* block = FindBlock(record->Slot);
  const bool built = block == nullptr;
  if (built) {
    if (EpubZip_IsEpub(record->FileName) != 1) return VK_ERR_FORMAT;
    block = NewBlock();
    if (!block) return VK_ERR_NO_MEMORY;
  }
  auto fail = [&](int status) {
    if (built) Epub_FreeBlock(block);
    return status;
  };
  HtmlPrep_FreeLayout(&block->layout);
  const int32_t requested = record->Options ? record->Options->PageNumber : 1;
  int32_t reported = 1;
  int st = Epub_PrepareBook(block, record->FileName, record, nullptr, built, requested, &reported);
  if (st != 1) return fail(st);
  const int32_t keptChapter = block->htmlChapter;
  block->htmlChapter = 0;  // measured again below: reload whatever was cached
  st = TakeChapter(block);
  if (st != 1) {
    block->htmlChapter = keptChapter;
    return fail(st);
  }
  int32_t resolution = record->Resolution;
  if (resolution <= 0) {
    int x = V_GetScreenDpiX();
    int y = V_GetScreenDpiY();
    if (x <= 0) x = 96;
    if (y <= 0) y = 96;
    resolution = x > y ? x : y;
  }
  st = MeasureChosenChapter(block, record);
  if (st != 1) return fail(st);
  // Counts of an earlier process that this chapter's layout contradicts
  // (fonts or browser changed since): dropped, and the book counted anew.
  if (block->countsFromCache && block->chapter >= 1 && block->chapter <= static_cast<int32_t>(block->pages.size())) {
    const int32_t counted = block->pages[static_cast<size_t>(block->chapter - 1)].pages;
    if (block->layout.pageCount != counted || block->layout.pageWidth != block->width ||
        block->layout.pageHeight != block->height) {
      EpubPageCache_Forget(block->cacheKey);
      HtmlPrep_FreeLayout(&block->layout);
      st = MeasureChapters(block, record, nullptr);
      if (st != 1) return fail(st);
      MapPage(block, requested, &reported);
      block->htmlChapter = 0;
      st = TakeChapter(block);
      if (st == 1) st = MeasureChosenChapter(block, record);
      if (st != 1) return fail(st);
    }
  }
  const int32_t total = block->totalPages;
  int32_t page = reported < 1 ? 1 : (reported > total ? total : reported);
  if (page < 1) page = 1;
  if (record->Options) record->Options->PageNumber = page;
  out->TotalPages = total;
  out->PageNumber = page;
  out->Width = block->width;
  out->Height = block->height;
  out->BitsPerPixel = 24;
  out->ColorHint = 1;
  out->One = 1;
  out->Format = VK_FMT_EPUB;
  out->SizeDisk = static_cast<uint64_t>(block->height > 0 ? block->height : 0) *
                  ((static_cast<uint64_t>(block->width > 0 ? block->width : 0) * 24 + 7) / 8);
  out->XResolution = resolution;
  out->YResolution = resolution;
  out->HasInches = 1;
  out->InchesUnit = 1;
  // As doubles: 816 pixels at 96 dpi are 8.5 inches, not 8.
  out->PageWidthInches = static_cast<double>(block->width) / resolution;
  out->PageHeightInches = static_cast<double>(block->height) / resolution;
  std::memset(out->Compression, 0, sizeof out->Compression);
  std::memcpy(out->Compression, "None", 4);
  FilterDataSlot* slot = record->Slot;
  if (!slot) return fail(1);
  if (slot->Block == block || (!slot->Block)) {
    if (!slot->Block) {
      slot->Block = block;
      slot->Size = 0;
      slot->Kind = slot->KindValue;
    }
    return 1;
  }
  if (FilterDataList* list = WellFormedList(slot)) {
    FilterDataEntry& entry = list->Entries[0];
    if (!entry.Block || entry.Block == block) {
      entry.Block = block;
      entry.Size = 0;
      entry.Kind = slot->KindValue;
      if (list->Count < 1) list->Count = 1;
      return 1;
    }
  }
  return fail(1);
}

int Epub_LoadPage(FilterLoadRecord* record) {
  EpubBlock* block = FindBlock(record->Slot);
  EpubBlock* temporary = nullptr;
  const int32_t requested = record->Options ? record->Options->PageNumber : 1;
  if (!block) {
    if (EpubZip_IsEpub(record->FileName) != 1) return VK_ERR_FORMAT;
    temporary = block = NewBlock();
    if (!block) return VK_ERR_NO_MEMORY;
  }
  struct Release {
    EpubBlock* block;
    ~Release() {
      if (block) Epub_FreeBlock(block);
    }
  } release{temporary};
  // Each load maps its own page: the host asks information once, then loads
  // every page.
  int st = Epub_PrepareBook(block, record->FileName, nullptr, record, temporary != nullptr, requested, nullptr);
  if (st != 1) return st;
  st = TakeChapter(block);
  if (st != 1) return st;
  FilterFileInfo sub;
  std::memset(&sub, 0, sizeof sub);
  sub.uStructSize = VK_FILEINFO_SIZE;
  sub.Format = VK_FMT_HTML;
  sub.Width = block->width;
  sub.Height = block->height;
  sub.Flags = 4096;  // a sub-request of the HTML family
  FilterLoadOptions options;
  std::memset(&options, 0, sizeof options);
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = block->pageInChapter;
  if (FilterDataList* list = WellFormedList(record->Slot)) {
    if (list->Count > block->htmlChapter && list->Entries[block->htmlChapter].Block) {
      const FilterDataEntry& e = list->Entries[block->htmlChapter];
      options.Flags |= VK_LO_SUBBLOCK_SUPPLIED;
      options.SubBlock = e.Block;
      options.SubBlockSize = e.Size;
      options.SubBlockKind = e.Kind;
    }
  }
  const bool folder = FolderMode(block);
  HtmlRedirectSwitch redirect(VK_REDIRECT_OSFILE, folder);
  const char* path = block->chapterPath.c_str();
  if (record->Engine && static_cast<vkdrw::Engine*>(record->Engine)->GetEngineKind() == vkdrw::EngineKindDocCore) {
    if (folder) {
      if (!record->LoadDocCoreFile) return VK_ERR_NULL_POINTER;
      return record->LoadDocCoreFile(path, record->MemoryTarget, &options, &sub);
    }
    if (!record->LoadDocCoreMemory) return VK_ERR_NULL_POINTER;
    return record->LoadDocCoreMemory(block->chapterHtml, record->MemoryTarget, block->chapterHtmlLength, &options, &sub);
  }
  BITMAPHANDLE* bitmap = record->Bitmap;
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  if (folder) {
    if (!record->LoadBitmapPath) return VK_ERR_NULL_POINTER;
    return record->LoadBitmapPath(path, bitmap, bitmap->uStructSize, 24, bitmap->Order, 0, record->Callback,
                                  record->UserData, &options, &sub);
  }
  if (!record->LoadBitmapMemory) return VK_ERR_NULL_POINTER;
  return record->LoadBitmapMemory(block->chapterHtml, bitmap, bitmap->uStructSize, 24, bitmap->Order, 0,
                                  record->Callback, record->UserData, block->chapterHtmlLength, &options, &sub);
}

}  // namespace

extern "C" VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Epub_GetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Epub_LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  if (!block) return VK_ERR_INVALID_PARAMETER;
  if (flag == 0 && IsPub(block)) Epub_FreeBlock(static_cast<EpubBlock*>(block));
  return 1;
}
