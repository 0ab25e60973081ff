// The cache block in the host's slot and the exchange with the host's
// loaders of the converted message.
#include "PstFilter.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "FilterData.h"
#include "PendingPstLoader.h"
#include "vkdrw.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kInfoSize = 1784;
constexpr uint32_t kOptionsSize = 84;

// Seeks to the start first, as the handle may come from the host with its position anywhere. A
// file of fewer than 12 bytes is a read error.
int ReadFirstBytes(VKRHANDLE h, uint8_t* first12) {
  if (V_RedirectedSeek(h, 0, SEEK_SET) != 0) return VK_ERR_FILE_READ;
  return V_RedirectedRead(h, first12, 12) == 12 ? VK_SUCCESS : VK_ERR_FILE_READ;
}

// The cast rests on the tag: only a block that carries kPstBlockTag may be treated as a PstBlock.
PstBlock* FindPstBlock(FilterDataSlot* slot) {
  return static_cast<PstBlock*>(FilterData_FindBlock(slot, kPstBlockTag));
}

// Gives the slot's list, or null when the slot is empty, holds a single block or fails the list
// check. Callers may index Entries only after this.
FilterDataList* SlotList(FilterDataSlot* slot) {
  if (!slot || !slot->Block || slot->Kind != VK_KIND_LIST) return nullptr;
  if (!FilterData_IsValidList(slot->Block, slot->Size)) return nullptr;
  return static_cast<FilterDataList*>(slot->Block);
}

// The block the host's loader cached for message `index`: list entry
// index + 1, or the slot's own block for the first entry of no list.
const FilterDataEntry* LoaderEntry(FilterDataSlot* slot, int32_t index, FilterDataEntry* single) {
  if (!slot || !slot->Block) return nullptr;
  if (FilterDataList* list = SlotList(slot)) {
    if (index + 1 < 0 || index + 1 >= list->Count || !list->Entries[index + 1].Block) return nullptr;
    return &list->Entries[index + 1];
  }
  // A slot without a list can answer only for index -1, and not when its block is this filter's
  // own, which the host's loader could not read.
  if (index + 1 != 0 || FilterData_Tag(slot->Block) == kPstBlockTag) return nullptr;
  *single = {slot->Block, slot->Size, slot->Kind, 0};
  return single;
}

// Builds the options for a nested host call: a copy of the caller's options, or zeros when there
// are none. If the slot already holds the loader's block for this message, it is passed along so
// that the loader can use it again.
void PrepareOptions(const FilterLoadOptions* host, FilterDataSlot* slot, int32_t index,
                    FilterLoadOptions* options) {
  memset(options, 0, sizeof *options);
  if (host) memcpy(options, host, sizeof *options);
  options->uStructSize = kOptionsSize;
  options->LastWord = 0;
  FilterDataEntry single;
  if (const FilterDataEntry* e = LoaderEntry(slot, index, &single)) {
    options->Flags += VK_LO_SUBBLOCK_SUPPLIED;
    options->SubBlock = e->Block;
    options->SubBlockSize = e->Size;
    options->SubBlockKind = e->Kind;
  }
}

// Keeps the block the host's loader returned at list entry index + 1.
void StoreLoaderBlock(FilterDataSlot* slot, const FilterFileInfo& info, int32_t index) {
  if (!slot || !info.SubBlock) return;
  // A kind of -1 means the loader named none, so the slot's default kind is used.
  const int32_t kind = info.SubBlockKind == -1 ? slot->KindValue : info.SubBlockKind;
  const int32_t target = index + 1;
  if (target == 0 && !slot->Block) {
    slot->Block = info.SubBlock;
    slot->Size = info.SubBlockSize;
    slot->Kind = kind;
    return;
  }
  // The list has at least two entries, because entry 0 is where KeepBlock puts this filter's own
  // block. For index 0 the target is entry 1 and two entries are reserved; for index 3 it is entry
  // 4 and five are reserved.
  if (target < 0 || FilterData_ReserveList(slot, target + 1 < 2 ? 2 : target + 1) != VK_SUCCESS) return;
  FilterDataList* list = static_cast<FilterDataList*>(slot->Block);
  FilterDataEntry& e = list->Entries[target];
  // An entry that already has a block keeps it.
  if (!e.Block) e = {info.SubBlock, info.SubBlockSize, kind, 0};
  if (list->Count < target + 1) list->Count = target + 1;
  if (list->Count < 2) list->Count = 2;
}

// Puts the block into the slot; false when the slot cannot take it.
bool KeepBlock(FilterDataSlot* slot, PstBlock* block) {
  if (!slot) return false;
  if (!slot->Block) {
    slot->Block = block;
    slot->Size = 0;
    slot->Kind = slot->KindValue;
    return true;
  }
  FilterDataList* list = SlotList(slot);
  if (!list || list->Entries[0].Block) return false;
  list->Entries[0] = {block, 0, slot->KindValue, 0};
  if (list->Count < 1) list->Count = 1;
  return true;
}

// A request for plain text wins over the body's own kind, and a message without a body counts as
// text.
int DocumentFormat(int32_t bodyKind, bool plainText) {
  if (plainText) return kPstDocText;
  return bodyKind == kBodyRtf ? kPstDocRtf : bodyKind == kBodyHtml ? kPstDocHtml : kPstDocText;
}

// Converts message `index` into the block; the index comes back clamped.
int Convert(const char* name, PstBlock* block, int32_t format, int32_t* index, bool plainText,
            int64_t handle) {
  int32_t bodyKind = kBodyNone;
  int32_t fmt = format;
  // The loader may change *index, so the number asked for is saved first. With three messages,
  // asking for index 9 comes back as 2; the block remembers both, and HoldsMessage then accepts
  // either without another conversion.
  const int32_t asked = *index;
  if (!Pst_LoadMessage) return VK_ERR_NOT_AVAILABLE;
  int st = Pst_LoadMessage(name, block, &fmt, index, &bodyKind, plainText ? 1 : 0, handle, nullptr);
  if (st != VK_SUCCESS) return st;
  block->documentFormat = DocumentFormat(bodyKind, plainText);
  block->askedIndex = asked;
  block->loadedIndex = *index;
  // In temp file mode the host loads HTML by path, so the file has to exist before AskHostInfo or
  // Pst_LoadPage makes its call.
  if (block->documentFormat == kPstDocHtml && block->tempFileMode == 1) return PstBlock_WriteHtmlTempFile(block);
  return VK_SUCCESS;
}

bool HoldsMessage(const PstBlock* block, int32_t index) {
  return block->askedIndex == index || block->loadedIndex == index;
}

// Calls the host's function with the kernel's kind-3 file functions in force.
template <typename F>
int WithRedirect(F call) {
  VK_REDIRECT_TABLE table;
  memset(&table, 0, sizeof table);
  // The same table is passed before and after the call, so the two exchanges must stay paired
  // around it. If the kernel hands out no table, the call runs with the functions already in
  // force.
  const bool swap = V_GetRedirectFunctions(&table, sizeof table, 3, 0) == 1;
  if (swap) V_SetRedirectFunctions(&table, 0, 0);
  const int st = call();
  if (swap) V_SetRedirectFunctions(&table, 0, 0);
  return st;
}

// The text loader lays a page out inside the margins of the page settings
// the host's thread holds for nested loads; settings without margins (the
// host's default) leave a plain-text mail at the page edge. Around the
// host's calls for a text body, such settings get a mail page's margins.
// A host without these settings functions leaves the page as it is.
class TextBodyMargins {
 public:
  static constexpr double kInches = 0.75;
  explicit TextBodyMargins(bool text) {
    if (!text) return;
    using Get = int (*)(RenderSettings*);
    // Looked up at run time, so the plug-in also loads in a host that does not export these
    // functions.
    const auto get = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "V_GetRasterizeDocOptions"));
    set_ = reinterpret_cast<Set>(dlsym(RTLD_DEFAULT, "V_SetRasterizeDocOptions"));
    if (!get || !set_) return;
    memset(&saved_, 0, sizeof saved_);
    saved_.uStructSize = sizeof saved_;
    if (get(&saved_) != VK_SUCCESS) return;
    // One margin other than zero means the settings were chosen on purpose, and all four are left
    // alone.
    if (saved_.LeftMargin != 0 || saved_.TopMargin != 0 || saved_.RightMargin != 0 || saved_.BottomMargin != 0)
      return;
    RenderSettings s = saved_;
    // In the settings' own unit: pixels at their resolution, millimetres or inches.
    const auto inUnit = [&s](int32_t dpi) {
      // Unit 0 is pixels: 0.75 inch gives 72 at 96 dpi and 225 at 300 dpi, with 96 assumed when no
      // resolution is set. Unit 2 is millimetres and gives 19.05; other units are taken as inches.
      return s.Unit == 0 ? kInches * (dpi > 0 ? dpi : 96) : s.Unit == 2 ? kInches * 25.4 : kInches;
    };
    s.LeftMargin = s.RightMargin = inUnit(s.XResolution);
    s.TopMargin = s.BottomMargin = inUnit(s.YResolution);
    // Remembered only when the host accepted the new margins, so the destructor does not write
    // back settings that were not replaced or not read.
    changed_ = set_(&s) == VK_SUCCESS;
  }
  ~TextBodyMargins() {
    if (changed_) set_(&saved_);
  }
  TextBodyMargins(const TextBodyMargins&) = delete;
  TextBodyMargins& operator=(const TextBodyMargins&) = delete;

 private:
  using Set = int (*)(const RenderSettings*);
  Set set_ = nullptr;
  RenderSettings saved_;
  bool changed_ = false;
};

// Has the host measure the converted body and copies page count, size and resolution into the
// block. Convert must have run before, since it sets the document format and fills the body or the
// temp file. Pass fresh as true after a new conversion and as false when only the render settings
// changed.
int AskHostInfo(FilterInfoRecord* record, PstBlock* block, int32_t index, bool fresh) {
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  info.uStructSize = kInfoSize;
  info.Format = block->documentFormat;
  info.Flags = 4096;
  FilterLoadOptions options;
  PrepareOptions(record->Options, record->Slot, index, &options);
  const uint32_t flags = record->Slot ? 3 : 1;
  int st;
  // Pst_LoadPage makes the same test, so measuring and drawing read the body from the same place.
  if (block->documentFormat == kPstDocHtml && block->tempFileMode == 1 && block->htmlTempFile[0]) {
    if (!record->FileInfoByPath) return VK_ERR_NULL_POINTER;
    st = WithRedirect([&] { return record->FileInfoByPath(block->htmlTempFile, &info, kInfoSize, flags, &options); });
  } else {
    if (!record->InfoFromMemory) return VK_ERR_NULL_POINTER;
    // Has to outlive the host's call: the destructor puts the old margins back at the end of this
    // scope.
    const TextBodyMargins margins(block->documentFormat == kPstDocText);
    st = record->InfoFromMemory(block->body.Bytes(), &info, kInfoSize, block->body.Size(), flags, &options);
  }
  if (st != VK_SUCCESS) {
    // The host's own status goes into the record, and the return value tells the caller to look
    // there.
    record->DetailStatus = st;
    return VK_ERR_DETAIL_STORED;
  }
  // Kept so that Pst_GetInfo can tell whether a later call uses the same settings and can skip the
  // host.
  block->settings = record->Settings;
  // HTML keeps its own value because the choice of the temp file route depends on it; other bodies
  // take the format the host found.
  if (block->documentFormat != kPstDocHtml) block->documentFormat = info.Format;
  block->pageNumber = info.PageNumber;
  block->pageCount = info.TotalPages;
  block->width = info.Width;
  block->height = info.Height;
  block->xResolution = static_cast<uint32_t>(info.XResolution);
  block->yResolution = static_cast<uint32_t>(info.YResolution);
  block->imageSize = info.SizeDisk;
  if (fresh) block->reportedFormat = block->inputFormat;
  // Comes before KeepBlock for a new block, so the slot may already be a list by then.
  StoreLoaderBlock(record->Slot, info, index);
  return VK_SUCCESS;
}

// Scales a size to a requested resolution; a resolution of 0 leaves it.
void Scale(int32_t requested, int32_t* size, uint32_t* resolution, int32_t* outSize, int32_t* outRes) {
  // The block's own size and resolution are updated too, so asking again for the same resolution
  // does not scale a second time.
  if (requested != 0 && static_cast<uint32_t>(requested) != *resolution && *resolution != 0) {
    // Rounds to the nearest pixel, in 64 bits so that the product cannot overflow: 101 pixels at
    // 96 dpi become (101 * 150 + 48) / 96 = 158 at 150 dpi.
    const int64_t scaled = (static_cast<int64_t>(*size) * requested + *resolution / 2) / *resolution;
    *size = static_cast<int32_t>(scaled);
    *resolution = static_cast<uint32_t>(requested);
    *outSize = *size;
  } else {
    *outSize = *size;
    *outRes = static_cast<int32_t>(*resolution);
  }
}

void FillFileInfo(FilterInfoRecord* record, PstBlock* block) {
  FilterFileInfo* fi = record->FileInfo;
  if (!fi) return;
  // The caller is told the mail format, not the format of the converted body.
  fi->Format = block->reportedFormat;
  fi->HasInches = 1;
  fi->InchesUnit = 1;
  fi->ColorHint = 1;
  fi->BitsPerPixel = 24;
  int32_t page = record->Options ? record->Options->PageNumber : 1;
  // The upper bound is applied first and the lower one last, so a block with no pages still
  // reports page 1.
  if (page > block->pageCount) page = block->pageCount;
  if (page < 1) page = 1;
  fi->PageNumber = page;
  fi->TotalPages = block->pageCount;
  Scale(record->Settings.XResolution, &block->width, &block->xResolution, &fi->Width, &fi->XResolution);
  Scale(record->Settings.YResolution, &block->height, &block->yResolution, &fi->Height, &fi->YResolution);
  // Uses the scaled width and its matching resolution, for example 816 / 96 = 8.5 inches; a
  // resolution of 0 gives 0 instead of a division by zero.
  fi->PageWidthInches = block->xResolution ? static_cast<double>(fi->Width) / block->xResolution : 0;
  fi->PageHeightInches = block->yResolution ? static_cast<double>(fi->Height) / block->yResolution : 0;
  if (fi->Format == kPstFormatStore) fi->MessageCount = block->messageCount;
  fi->SizeDisk = block->imageSize;
  // Inline items are counted together with the ordinary attachments.
  fi->AttachmentCount = block->inlineCount + block->attachmentCount;
}

PstBlock* NewBlock() { return new (std::nothrow) PstBlock; }

}  // namespace

PstBlock::PstBlock() {
  body.account.limit = 8000000;
  // With mode 0 an HTML body stays in memory, and PstBlock_Delete removes no files.
  tempFileMode = V_GetTempFileMode() == 3 ? 0 : 1;
}

PstBlock::~PstBlock() = default;

// Needs at least 8 readable bytes. What matches neither signature is taken as MIME, so there is no
// result for an unknown file; such input is left for the loader to judge.
int Pst_IdentifyFile(const uint8_t* b) {
  static const uint8_t kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (memcmp(b, "!BDN", 4) == 0) return kPstFormatStore;
  if (memcmp(b, kCompound, 8) == 0) return kPstFormatMsg;
  return kPstFormatMime;
}

int PstBlock_WriteHtmlTempFile(PstBlock* block) {
  char path[264] = {};
  // The file goes into the block's picture folder when there is one. PstBlock_Delete relies on the
  // file's stored path to empty that folder before removing it.
  const char* folder = block->pictureFolder[0] ? block->pictureFolder : nullptr;
  if (V_GetTempFileName4UTF8(folder, path, sizeof path, 0, "pst", "html") != VK_SUCCESS || !path[0])
    return VK_ERR_FILE_OPEN;
  uint64_t n = block->body.Size();
  while (n > 0 && block->body.Bytes()[n - 1] == 0) --n;
  FILE* f = fopen(path, "wb");
  if (!f) return VK_ERR_FILE_OPEN;
  const bool ok = (n == 0 || fwrite(block->body.Bytes(), 1, n, f) == n);
  // The write is buffered, so a full disk may show only when the file is closed; both results are
  // tested before the file counts as written.
  if (fclose(f) != 0 || !ok) {
    unlink(path);
    return VK_ERR_FILE_WRITE;
  }
  // The path is stored only after success, so a failed write leaves the block without a path to a
  // removed file. htmlTempFile must have room for the whole local array.
  memcpy(block->htmlTempFile, path, sizeof path);
  return VK_SUCCESS;
}

void PstBlock_Delete(PstBlock* block) {
  if (!block) return;
  // The files go first and the folder last, because rmdir removes only an empty folder. In the
  // other mode nothing on disk is touched.
  if (block->tempFileMode == 1) {
    if (block->htmlTempFile[0]) unlink(block->htmlTempFile);
    for (const std::string& p : block->inlineItems) unlink(p.c_str());
    if (block->pictureFolder[0]) rmdir(block->pictureFolder);
  }
  delete block;
}

// Blocks with another tag are left alone and still answered with success, as the slot can also
// hold blocks of the host's loaders.
int Pst_FreeData(void* block, int32_t flag) {
  if (flag == 0 && FilterData_Tag(block) == kPstBlockTag) PstBlock_Delete(static_cast<PstBlock*>(block));
  return VK_SUCCESS;
}

int Pst_GetInfo(FilterInfoRecord* record) {
  // The host lends no document-core loader to an information call: refused
  // rather than reported done with nothing written.
  if (record->DocCore) return VK_ERR_NOT_AVAILABLE;
  // The handle belongs to the caller: it is read here and passed to the loader, but not closed.
  uint8_t first[12];
  VKRHANDLE h = static_cast<VKRHANDLE>(record->File);
  int st = ReadFirstBytes(h, first);
  if (st != VK_SUCCESS) return st;
  const int32_t format = Pst_IdentifyFile(first);
  int32_t index = record->MessageNumber - 1;
  PstBlock* block = FindPstBlock(record->Slot);
  if (block) {
    // A cached block of another file type cannot describe this file, so the call is refused before
    // the message number is looked at.
    if (block->inputFormat == kPstFormatNone || block->inputFormat != format) return VK_ERR_FORMAT;
    if (!HoldsMessage(block, index)) {
      // Another message: convert it anew into the cached block.
      block->body.length = 0;
      st = Convert(record->FileName, block, format, &index, record->PlainText == 1, record->File);
      if (st != VK_SUCCESS) {
        // The block stays in the slot after a failed conversion. Clearing both indexes makes the
        // next request for message 1 or above convert again instead of using what is left in it.
        block->askedIndex = block->loadedIndex = -1;
        return st == VK_ERR_PST_EMPTY_STORE ? (record->DetailStatus = st, VK_ERR_DETAIL_STORED) : st;
      }
      st = AskHostInfo(record, block, index, true);
      if (st != VK_SUCCESS) return st;
    } else {
      index = block->loadedIndex;
      // The same message with other render settings needs only a new measurement, as the converted
      // body is still good.
      if (memcmp(&block->settings, &record->Settings, sizeof block->settings) != 0) {
        st = AskHostInfo(record, block, index, false);
        if (st != VK_SUCCESS) return st;
      }
    }
  } else {
    // Until KeepBlock accepts it the new block belongs to this function, so each failure before
    // that deletes it.
    block = NewBlock();
    if (!block) return VK_ERR_NO_MEMORY;
    st = Convert(record->FileName, block, format, &index, record->PlainText == 1, record->File);
    if (st == VK_SUCCESS) st = AskHostInfo(record, block, index, true);
    if (st != VK_SUCCESS) {
      PstBlock_Delete(block);
      if (st == VK_ERR_PST_EMPTY_STORE) {
        record->DetailStatus = st;
        return VK_ERR_DETAIL_STORED;
      }
      return st;
    }
    // The record is filled before the block is offered to the slot, because a refused block is
    // deleted at once.
    FillFileInfo(record, block);
    record->MessageNumber = index;
    if (!KeepBlock(record->Slot, block)) PstBlock_Delete(block);
    return VK_SUCCESS;
  }
  FillFileInfo(record, block);
  record->MessageNumber = index;
  return VK_SUCCESS;
}

// Draws from the cached block if it holds the message, and otherwise converts the file into a
// block of its own for this one call. That block is not put into the slot, so only Pst_GetInfo
// fills the cache.
int Pst_LoadPage(FilterLoadRecord* record) {
  int32_t index = record->MessageNumber - 1;
  PstBlock* block = FindPstBlock(record->Slot);
  PstBlock* own = nullptr;
  if (block && !HoldsMessage(block, index)) block = nullptr;  // it holds another message
  if (block) {
    index = block->loadedIndex;
  } else {
    VKRHANDLE h = V_RedirectedOpenA(record->FileName, 0, 256);
    if (h == VK_INVALID_RHANDLE || h == 0) return VK_ERR_FILE_NOT_OPENED;
    uint8_t first[12];
    int st = ReadFirstBytes(h, first);
    if (st == VK_SUCCESS) {
      own = NewBlock();
      if (!own) st = VK_ERR_NO_MEMORY;
    }
    if (st == VK_SUCCESS) {
      own->inputFormat = Pst_IdentifyFile(first);
      st = Convert(record->FileName, own, own->inputFormat, &index, record->PlainText == 1,
                   static_cast<int64_t>(h));
    }
    // The file is needed only for the conversion; drawing reads the block's body or its temp file.
    V_RedirectedClose(h);
    if (st != VK_SUCCESS) {
      PstBlock_Delete(own);
      return st;
    }
    block = own;
  }
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  if (record->FileInfo) memcpy(&info, record->FileInfo, sizeof info);
  info.uStructSize = kInfoSize;
  info.Format = block->documentFormat;
  info.Flags &= ~0x4000u;
  FilterLoadOptions options;
  PrepareOptions(record->Options, record->Slot, index, &options);
  // The block's deferred status replaces LoadStatus only while that is still 1, so another status
  // already in the record is kept.
  if (record->LoadStatus == 1 && block->deferredStatus != 1) record->LoadStatus = block->deferredStatus;
  // The engine kind decides where the page goes: document-core engines draw to MemoryTarget, and
  // without one the host loads into Bitmap.
  const bool docCore = record->Engine &&
                       static_cast<vkdrw::Engine*>(record->Engine)->GetEngineKind() == vkdrw::EngineKindDocCore;
  int st;
  const TextBodyMargins margins(block->documentFormat == kPstDocText);
  if (block->documentFormat == kPstDocHtml && block->tempFileMode == 1 && block->htmlTempFile[0]) {
    st = WithRedirect([&] {
      if (docCore)
        return record->LoadDocCoreFile ? record->LoadDocCoreFile(block->htmlTempFile, record->MemoryTarget, &options, &info)
                                       : static_cast<int>(VK_ERR_NULL_POINTER);
      return record->LoadBitmapPath ? record->LoadBitmapPath(block->htmlTempFile, record->Bitmap, 284, 24, 1, 32,
                                                             record->Callback, record->UserData, &options, &info)
                                    : static_cast<int>(VK_ERR_NULL_POINTER);
    });
  } else if (docCore) {
    st = record->LoadDocCoreMemory ? record->LoadDocCoreMemory(block->body.Bytes(), record->MemoryTarget,
                                                               block->body.Size(), &options, &info)
                                   : static_cast<int>(VK_ERR_NULL_POINTER);
  } else {
    st = record->LoadBitmapMemory ? record->LoadBitmapMemory(block->body.Bytes(), record->Bitmap, 284, 24, 1, 32,
                                                             record->Callback, record->UserData,
                                                             block->body.Size(), &options, &info)
                                  : static_cast<int>(VK_ERR_NULL_POINTER);
  }
  // The host reads the body or the temp file during the load, so the block may go only now. For a
  // cached block own is null and the slot's copy stays.
  PstBlock_Delete(own);
  return st;
}
