// Hand-over of prepared documents to the file host: the host identifies and
// renders them with whichever filter serves the format, and that filter's
// cache block is kept in the caller's slot as an entry of a "VMLT" list.
#include <cmath>
#include <cstring>

#include "HtmlLayout.h"
#include "HtmlPrepareTools.h"
#include "HtmlRedirectSwitch.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

constexpr int32_t kSubRequestFlag = 4096;
constexpr int32_t kPdfLoadFlags = 32;


// A list is a 16-byte header followed by 24-byte entries, so two entries take 64 bytes.
uint64_t ListBytes(int64_t count) { return 16 + 24 * static_cast<uint64_t>(count); }

FilterDataList* AsList(void* block) { return static_cast<FilterDataList*>(block); }

// The slot must not be null, and its Kind is for the caller to test first. A slot Size of 0 passes
// because lists made here keep their size in TotalSize alone. The last test asks for the bytes
// ListBytes(Count) gives: Count 2 needs 40 + 24 = 64.
bool IsWellFormedList(const FilterDataSlot* slot) {
  const FilterDataList* list = static_cast<const FilterDataList*>(slot->Block);
  if (!list || list->Tag != VK_TAG_LIST || list->Count < 2) return false;
  if (slot->Size != 0 && slot->Size != list->TotalSize) return false;
  return list->TotalSize >= 40 + 24 * static_cast<uint64_t>(list->Count - 1);
}

// TotalSize tells how many entries fit, while Count starts at 0 and is raised by the caller once
// entries are filled. The list belongs to nobody until the caller puts it in a slot.
FilterDataList* NewList(int32_t count) {
  auto* list = static_cast<FilterDataList*>(V_LocalAllocInit(1, ListBytes(count), VK_SRC));
  if (!list) return nullptr;
  list->Tag = VK_TAG_LIST;
  list->Count = 0;
  list->TotalSize = ListBytes(count);
  return list;
}

// Makes the slot's list hold at least count entries; null on failure.
FilterDataList* GrowList(FilterDataSlot* slot, int32_t count) {
  FilterDataList* list = AsList(slot->Block);
  const uint64_t have = list->TotalSize;
  const uint64_t want = ListBytes(count);
  if (have >= want) return list;
  auto* grown = static_cast<FilterDataList*>(V_LocalRealloc(list, want, VK_SRC));
  if (!grown) return nullptr;
  // StoreAtIndex takes a non-null Block as an occupied entry, so the added tail must be zero.
  // Growing from two entries to four goes from 64 to 112 bytes and clears the last 48.
  std::memset(reinterpret_cast<uint8_t*>(grown) + have, 0, want - have);
  grown->TotalSize = want;
  slot->Block = grown;
  slot->Size = 0;
  slot->Kind = VK_KIND_LIST;
  return grown;
}

// Stores a sub-filter block at entry index of the slot: 1, -814, -13,
// -1935 or -1.
int StoreAtIndex(FilterDataSlot* slot, int32_t index, void* block, uint64_t size, int32_t kind) {
  if (!slot) return VK_ERR_NULL_POINTER;
  // The upper bound keeps a list at 4097 entries at most, which is 98344 bytes.
  if (index < 0 || index > 4096) return VK_ERR_INVALID_PARAMETER;
  if (kind == VK_KIND_DEFAULT) kind = slot->KindValue;
  const bool isList = slot->Block && slot->Kind == VK_KIND_LIST;
  if (isList && !IsWellFormedList(slot)) return VK_ERR_INVALID_PARAMETER;
  // A first block for index 0 goes straight into the slot. A list is made only when a higher index
  // is needed.
  if (index == 0 && !isList) {
    if (!slot->Block) {
      slot->Block = block;
      slot->Size = size;
      slot->Kind = kind;
      return 1;
    }
    // Storing the same block again counts as success. A different one is refused, since
    // overwriting the slot would lose the block it holds.
    return slot->Block == block ? 1 : VK_ERR_LIST_OCCUPIED;
  }
  FilterDataList* list = nullptr;
  if (isList) {
    list = GrowList(slot, index + 1);
  } else if (slot->Block) {
    // Room for two entries is the minimum because IsWellFormedList rejects a Count below 2. The
    // block that filled the slot on its own becomes entry 0, so it stays reachable by index 0.
    list = NewList(index + 1 < 2 ? 2 : index + 1);
    if (list) {
      list->Entries[0].Block = slot->Block;
      list->Entries[0].Size = slot->Size;
      list->Entries[0].Kind = slot->Kind;
      list->Count = 1;
    }
  } else {
    list = NewList(index + 1 < 2 ? 2 : index + 1);
  }
  if (!list) return VK_ERR_NO_MEMORY;
  if (!isList) {
    slot->Block = list;
    slot->Size = 0;
    slot->Kind = VK_KIND_LIST;
  }
  FilterDataEntry& entry = list->Entries[index];
  // On refusal the list keeps its old block and the new one stays with the caller, who has to
  // release it.
  if (entry.Block && entry.Block != block) return VK_ERR_LIST_OCCUPIED;
  entry.Block = block;
  entry.Size = size;
  entry.Kind = kind;
  // Count only goes up. Storing at index 3 of a two-entry list makes it 4 and leaves entry 2
  // empty, so readers must test Block as well as Count.
  if (list->Count < index + 1) list->Count = index + 1;
  if (list->Count < 2) list->Count = 2;
  return 1;
}

// Copies no more than the caller's uStructSize covers, so fields beyond a shorter record read as
// zero. With sizeIsCopied the copy reports that same clipped size; otherwise, and for null
// options, it reports the full size.
void CopyOptions(FilterLoadOptions* copy, const FilterLoadOptions* options, bool sizeIsCopied) {
  std::memset(copy, 0, sizeof *copy);
  uint32_t bytes = 0;
  if (options) {
    bytes = options->uStructSize < VK_LOADOPTIONS_SIZE ? options->uStructSize : VK_LOADOPTIONS_SIZE;
    std::memcpy(copy, options, bytes);
  }
  copy->uStructSize = sizeIsCopied && options ? bytes : VK_LOADOPTIONS_SIZE;
}

// The same clipping for the file info, but the copy keeps the clipped size. A null info gives a
// zeroed record of full size.
void CopyFileInfo(FilterFileInfo* copy, const FilterFileInfo* info) {
  std::memset(copy, 0, sizeof *copy);
  uint32_t bytes = VK_FILEINFO_SIZE;
  if (info) {
    bytes = info->uStructSize < VK_FILEINFO_SIZE ? info->uStructSize : VK_FILEINFO_SIZE;
    std::memcpy(copy, info, bytes);
  }
  copy->uStructSize = bytes;
}

// The flag and the three fields belong together: the flag announces that a cached block comes with
// the request.
void PassCached(FilterLoadOptions* options, void* block, uint64_t size, int32_t kind) {
  options->Flags |= VK_LO_SUBBLOCK_SUPPLIED;
  options->SubBlock = block;
  options->SubBlockSize = size;
  options->SubBlockKind = kind;
}

// Options for the PDF requests: the cached PDF filter block lives at entry 1.
void PdfOptions(FilterLoadOptions* copy, const FilterLoadOptions* options, const FilterDataSlot* slot,
                int32_t cached) {
  CopyOptions(copy, options, false);
  // Whatever block the caller's options carried is taken out first, so that the PDF request gets
  // the block of entry 1 or none.
  copy->Flags &= ~VK_LO_SUBBLOCK_SUPPLIED;
  copy->SubBlock = nullptr;
  copy->SubBlockSize = 0;
  copy->SubBlockKind = 0;
  // A well-formed list has at least two entries, so entry 1 can be read without a further check of
  // Count.
  if (cached && slot && slot->Kind == VK_KIND_LIST && IsWellFormedList(slot)) {
    const FilterDataList* list = static_cast<const FilterDataList*>(slot->Block);
    const FilterDataEntry& entry = list->Entries[1];
    if (entry.Block) PassCached(copy, entry.Block, entry.Size, entry.Kind);
  }
}

bool StartsWithMark(const char* path) {
  if (!path || !path[0]) return false;
  VKRHANDLE file = V_RedirectedOpenA(path, 0, 256);
  if (file == VK_INVALID_RHANDLE) return false;
  uint8_t head[3] = {0, 0, 0};
  int32_t got = V_RedirectedRead(file, head, 3);
  V_RedirectedClose(file);
  // The two-byte marks need two bytes read and the UTF-8 mark three. A file that cannot be opened
  // or is too short counts as having no mark.
  if (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) return true;
  return got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
}

}  // namespace

int HtmlPrep_InfoThroughHost(FilterInfoRecord* info, FilterLoadRecord* load, HtmlLayout* result,
                             const GrowBuffer* text, const char* path, int32_t index, int32_t page) {
  HtmlRedirectSwitch redirect(VK_REDIRECT_OSFILE);
  // Exactly one of the two records must be given; both or neither is refused.
  if ((info == nullptr) == (load == nullptr)) return VK_ERR_INVALID_PARAMETER;
  if (!text || !text->data || text->length == 0) return VK_ERR_INVALID_PARAMETER;
  FileInfoByPathFunction byPath;
  InfoFromMemoryFunction fromMemory = nullptr;
  const FilterLoadOptions* options;
  const FilterFileInfo* fileInfo;
  FilterDataSlot* slot;
  if (info) {
    byPath = info->FileInfoByPath;
    fromMemory = info->InfoFromMemory;
    options = info->Options;
    fileInfo = info->FileInfo;
    slot = info->Slot;
  } else {
    byPath = load->FileInfoByPath;
    // A load request gets the memory function through the service getter. Without it the pointer
    // stays null and the path route below is taken.
    if (load->GetService)
      fromMemory = reinterpret_cast<InfoFromMemoryFunction>(load->GetService(VK_SVC_INFO_FROM_MEMORY));
    options = load->Options;
    fileInfo = load->FileInfo;
    slot = load->Slot;
  }
  FilterLoadOptions optionsCopy;
  CopyOptions(&optionsCopy, options, true);
  optionsCopy.PageNumber = page;
  FilterFileInfo infoCopy;
  CopyFileInfo(&infoCopy, fileInfo);
  // The block cached by an earlier call for this index is offered again. A slot that holds a plain
  // block instead of a list answers for index 0, matching how StoreAtIndex files it. A negative
  // index skips the lookup.
  if (slot && slot->Block && index >= 0) {
    if (slot->Kind == VK_KIND_LIST) {
      if (IsWellFormedList(slot)) {
        const FilterDataList* list = static_cast<const FilterDataList*>(slot->Block);
        if (list->Count > index && list->Entries[index].Block)
          PassCached(&optionsCopy, list->Entries[index].Block, list->Entries[index].Size,
                     list->Entries[index].Kind);
      }
    } else if (index == 0) {
      PassCached(&optionsCopy, slot->Block, slot->Size, slot->Kind);
    }
  }
  // Set after the copy, so the format and flags in the caller's own record do not reach the
  // request.
  infoCopy.Format = VK_FMT_HTML;
  infoCopy.Flags = kSubRequestFlag;
  const uint32_t flags = (slot ? slot->Flags : 0) | 3u;
  int status;
  // A non-empty path wins over the text in memory. The memory route needs both the function and a
  // null or empty path.
  if (!fromMemory || (path && path[0])) {
    if (!byPath || !path) return VK_ERR_NULL_POINTER;
    status = byPath(path, &infoCopy, infoCopy.uStructSize, flags, &optionsCopy);
  } else {
    status = fromMemory(text->data, &infoCopy, infoCopy.uStructSize, text->length, flags, &optionsCopy);
  }
  if (status != 1) return status;
  if (result) {
    result->pageCount = infoCopy.TotalPages;
    // Height goes with the vertical resolution.
    result->pageWidth = static_cast<int32_t>(std::trunc(infoCopy.XResolution * infoCopy.PageWidthInches));
    // Inches times resolution is cut, not rounded: 11.69 inches at 96 per inch give 1122.24 and so
    // 1122.
    result->pageHeight = static_cast<int32_t>(std::trunc(infoCopy.YResolution * infoCopy.PageHeightInches));
  }
  if (!infoCopy.SubBlock) return 1;
  // From here on the block has to end up in the slot or back at the host. A missing slot, a bad
  // index or an occupied entry makes this fail, and that code is returned even though result is
  // already filled.
  const int stored = StoreAtIndex(slot, index, infoCopy.SubBlock, infoCopy.SubBlockSize, infoCopy.SubBlockKind);
  if (stored != 1) {
    // A block with no place to go goes back to the host, never astray.
    ServiceGetter services = info ? info->GetService : load->GetService;
    auto release = services ? reinterpret_cast<ReleaseSubBlockFunction>(services(VK_SVC_RELEASE_SUBBLOCK)) : nullptr;
    int32_t kind = infoCopy.SubBlockKind;
    // Resolves the default kind as StoreAtIndex does, so the release call gets the kind the block
    // would have been stored under.
    if (kind == VK_KIND_DEFAULT && slot) kind = slot->KindValue;
    if (release) release(kind, infoCopy.SubBlock, infoCopy.SubBlockSize, 1);
  }
  return stored;
}

int HtmlPrep_InfoThroughHostI(FilterInfoRecord* info, HtmlLayout* result, const GrowBuffer* text,
                              const char* path, int32_t index, int32_t page) {
  if (!info) return VK_ERR_INVALID_PARAMETER;
  return HtmlPrep_InfoThroughHost(info, nullptr, result, text, path, index, page);
}

int HtmlPrep_InfoThroughHostL(FilterLoadRecord* load, HtmlLayout* result, const GrowBuffer* text,
                              const char* path, int32_t index, int32_t page) {
  if (!load) return VK_ERR_INVALID_PARAMETER;
  return HtmlPrep_InfoThroughHost(nullptr, load, result, text, path, index, page);
}

int HtmlPrep_InfoThroughHostPdf(FilterInfoRecord* info, FilterFileInfo* fileInfo, const char* pdfPath,
                                int32_t pdfKind, int32_t cached) {
  if (!info || !fileInfo || !pdfPath) return VK_ERR_INVALID_PARAMETER;
  if (!info->FileInfoByPath) return VK_ERR_NULL_POINTER;
  FilterDataSlot* slot = info->Slot;
  FilterLoadOptions options;
  PdfOptions(&options, info->Options, slot, cached);
  FilterFileInfo own;
  CopyFileInfo(&own, info->FileInfo);
  // Going through a local copy lets fileInfo and info->FileInfo be the same record. The size is
  // then raised to the full record, because fileInfo is passed on as one.
  std::memcpy(fileInfo, &own, sizeof own);
  fileInfo->uStructSize = VK_FILEINFO_SIZE;
  fileInfo->Format = VK_FMT_PDF;
  fileInfo->Flags = kSubRequestFlag;
  // The mark is looked for in the source file named by the request, not in the PDF.
  if (StartsWithMark(info->FileName)) fileInfo->Flags += VK_FI_HAS_BOM;
  int status;
  {
    // The braces end the life of the redirect object right after the call.
    HtmlRedirectSwitch redirect(pdfKind);
    status = info->FileInfoByPath(pdfPath, fileInfo, VK_FILEINFO_SIZE, slot ? slot->Flags | 2u : 0u, &options);
  }
  if (status != 1) return status;
  // Saved now because the fields are cleared below when the caller's record is this same fileInfo.
  void* block = fileInfo->SubBlock;
  const uint64_t blockSize = fileInfo->SubBlockSize;
  int32_t blockKind = fileInfo->SubBlockKind;
  // The caller gets the findings about the PDF but keeps its own record size and name, and sees
  // HTML as the format.
  if (FilterFileInfo* answer = info->FileInfo) {
    const uint32_t keptSize = answer->uStructSize;
    char keptName[sizeof answer->Name];
    std::memcpy(keptName, answer->Name, sizeof keptName);
    const uint32_t bytes = keptSize < VK_FILEINFO_SIZE ? keptSize : VK_FILEINFO_SIZE;
    if (answer != fileInfo) std::memcpy(answer, fileInfo, bytes);
    answer->uStructSize = keptSize;
    std::memcpy(answer->Name, keptName, sizeof keptName);
    answer->Format = VK_FMT_HTML;
    // The block is filed in the slot or released further down, so the answer must not hand it out
    // as well. A record too short to reach AttachmentCount is left alone here.
    if (bytes >= offsetof(FilterFileInfo, AttachmentCount)) {
      answer->SubBlock = nullptr;
      answer->SubBlockSize = 0;
      answer->SubBlockKind = 0;
    }
  }
  if (!block) return status;
  if (blockKind == VK_KIND_DEFAULT && slot) blockKind = slot->KindValue;
  bool stored = false;
  if (slot) {
    FilterDataList* list = nullptr;
    if (slot->Block && slot->Kind == VK_KIND_LIST) {
      if (IsWellFormedList(slot)) list = AsList(slot->Block);
    } else {
      // Entry 0 takes over the block the slot held so far, and entry 1 is reserved for the PDF
      // filter's block, where PdfOptions looks for it.
      FilterDataList* made = NewList(2);
      if (made && slot->Block) {
        made->Entries[0].Block = slot->Block;
        made->Entries[0].Size = slot->Size;
        made->Entries[0].Kind = slot->Kind;
      }
      if (made) {
        slot->Block = made;
        slot->Size = 0;
        slot->Kind = VK_KIND_LIST;
        made->Count = 2;
      }
      list = made;
    }
    // The same rule as in StoreAtIndex: an entry that holds another block is not overwritten.
    if (list && (!list->Entries[1].Block || list->Entries[1].Block == block)) {
      list->Entries[1].Block = block;
      list->Entries[1].Size = blockSize;
      list->Entries[1].Kind = blockKind;
      if (list->Count < 2) list->Count = 2;
      stored = true;
    }
  }
  // Failing to cache does not fail the request, unlike in HtmlPrep_InfoThroughHost: the block goes
  // back to the host and status stays 1.
  if (!stored && info->GetService) {
    auto release = reinterpret_cast<ReleaseSubBlockFunction>(info->GetService(VK_SVC_RELEASE_SUBBLOCK));
    if (release) release(blockKind, block, blockSize, 1);
  }
  return status;
}

int HtmlPrep_LoadThroughHost(FilterLoadRecord* load, FilterFileInfo* fileInfo, const char* pdfPath,
                             int32_t pdfKind, int32_t cached) {
  if (!load || !pdfPath) return VK_ERR_INVALID_PARAMETER;
  FilterLoadOptions options;
  PdfOptions(&options, load->Options, load->Slot, cached);
  HtmlRedirectSwitch redirect(pdfKind);
  // Only plain and memory-target loads exist for converted pages; anything
  // else is refused rather than reported as loaded.
  if (load->Mode != 0 && load->Mode != 2) return VK_ERR_NOT_AVAILABLE;
  // Without an engine, mode 0 paints into the caller's bitmap. The bitmap's width and height go
  // into a private copy of the file info, so the caller's record keeps its values.
  if (load->Mode == 0 && !load->Engine) {
    BITMAPHANDLE* bitmap = load->Bitmap;
    if (!bitmap) return VK_ERR_INVALID_PARAMETER;
    if (!load->LoadBitmapPath) return VK_ERR_NULL_POINTER;
    FilterFileInfo copy;
    CopyFileInfo(&copy, fileInfo);
    copy.uStructSize = VK_FILEINFO_SIZE;
    copy.Width = bitmap->Width;
    copy.Height = bitmap->Height;
    return load->LoadBitmapPath(pdfPath, bitmap, bitmap->uStructSize, bitmap->BitsPerPixel, bitmap->Order,
                                kPdfLoadFlags, load->Callback, load->UserData, &options, &copy);
  }
  // Mode 2 does not look at the engine. In mode 0 the engine is known to be set here, since the
  // branch above has returned otherwise.
  if (load->Mode == 0 && static_cast<vkdrw::Engine*>(load->Engine)->GetEngineKind() != vkdrw::EngineKindDocCore)
    return VK_ERR_NOT_AVAILABLE;
  if (!load->LoadDocCoreFile) return VK_ERR_NULL_POINTER;
  return load->LoadDocCoreFile(pdfPath, load->MemoryTarget, &options, fileInfo);
}
