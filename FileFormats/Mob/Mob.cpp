// libvfmob (format 370): MOBI books as pages. The whole book becomes one
// HTML document (pictures as temporary files or data: URIs) that the file
// host measures and renders as format 369.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "ApiUtils.h"
#include "HtmlRedirectSwitch.h"
#include "MobiBook.h"
#include "vkdrw.h"
#include "vkexport.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kResourceKind = 4;
constexpr char kRef[] = "recindex";
constexpr size_t kRefLength = sizeof kRef - 1;


bool IsMob(const void* block) { return block && std::memcmp(block, "BOM", 4) == 0; }

FilterDataList* WellFormedList(const FilterDataSlot* slot) {
  if (!slot || !slot->Block || slot->Kind != VK_KIND_LIST) return nullptr;
  auto* list = static_cast<FilterDataList*>(slot->Block);
  if (list->Tag != VK_TAG_LIST || list->Count < 2) return nullptr;
  if (slot->Size != 0 && slot->Size != list->TotalSize) return nullptr;
  if (list->TotalSize < 40 + 24 * static_cast<uint64_t>(list->Count - 1)) return nullptr;
  return list;
}

MobiBlock* FindBlock(const FilterDataSlot* slot) {
  if (!slot || !slot->Block) return nullptr;
  if (slot->Kind != VK_KIND_LIST) return IsMob(slot->Block) ? static_cast<MobiBlock*>(slot->Block) : nullptr;
  FilterDataList* list = WellFormedList(slot);
  if (!list) return nullptr;
  for (int32_t i = 0; i < list->Count; ++i)
    if (IsMob(list->Entries[i].Block)) return static_cast<MobiBlock*>(list->Entries[i].Block);
  return nullptr;
}

// The next reference at or after from: [start, end) is "recindex" through
// the closing quote of its value. Quotes must come before the tag ends.
bool NextReference(const uint8_t* text, uint64_t length, uint64_t from, uint64_t* start, uint64_t* end,
                   uint64_t* value) {
  for (uint64_t i = from; i + kRefLength <= length; ++i) {
    if (text[i] != 'r' || std::memcmp(text + i, kRef, kRefLength) != 0) continue;
    uint64_t q1 = i + kRefLength;
    while (q1 < length && text[q1] != '"' && text[q1] != '>') ++q1;
    if (q1 >= length || text[q1] != '"') continue;
    uint64_t q2 = q1 + 1;
    while (q2 < length && text[q2] != '"' && text[q2] != '>') ++q2;
    if (q2 >= length || text[q2] != '"') continue;
    uint64_t v = 0;
    bool digits = q2 > q1 + 1;
    for (uint64_t k = q1 + 1; k < q2; ++k) {
      if (text[k] < '0' || text[k] > '9' || v > 1000000) {
        digits = false;
        break;
      }
      v = v * 10 + (text[k] - '0');
    }
    *start = i;
    *end = q2 + 1;
    *value = digits ? v : 0;
    return true;
  }
  return false;
}

// The image a recindex value names: 1-based from the first image record;
// -1 for a record the book does not hold as a loaded image.
int32_t ImageFor(const MobiImageList* images, int32_t firstImageIndex, uint64_t value) {
  if (!images || value == 0) return -1;
  const int64_t record = static_cast<int64_t>(firstImageIndex) + static_cast<int64_t>(value) - 1;
  for (int32_t i = 0; i < images->count; ++i)
    if (images->records[i] == record) return images->data[i] && images->sizes[i] > 0 ? i : -1;
  return -1;
}

// Rebuilds the text with every resolvable reference replaced.
template <typename Emit>
int RewriteReferences(GrowBuffer* text, const MobiImageList* images, int32_t firstImageIndex, Emit emit) {
  if (!text->data || text->length == 0) return 1;
  const uint8_t* in = text->Bytes();
  const uint64_t length = text->length;
  GrowBuffer out;
  uint64_t copied = 0;
  uint64_t from = 0;
  uint64_t start = 0, end = 0, value = 0;
  bool changed = false;
  while (NextReference(in, length, from, &start, &end, &value)) {
    const int32_t image = ImageFor(images, firstImageIndex, value);
    from = start + kRefLength;
    if (image < 0) continue;
    if (out.AppendBytes(in + copied, start - copied) != 1) return VK_ERR_NO_MEMORY;
    const int st = emit(&out, image);
    if (st != 1) return st;
    copied = from = end;
    changed = true;
  }
  if (!changed) return 1;
  if (out.AppendBytes(in + copied, length - copied) != 1) return VK_ERR_NO_MEMORY;
  if (text->Resize(0) != 1 || text->AppendBytes(out.Bytes(), out.length) != 1) return VK_ERR_NO_MEMORY;
  return HtmlPrep_KeepTerminated(text);
}

const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  return base;
}

int WriteTemp(const void* data, uint64_t count, char* name, const char* extension) {
  const int named = V_GetTempFileName3UTF8(name, kTempNameCapacity, "mob", extension);
  if (named != VK_SUCCESS) {
    name[0] = 0;
    return named;
  }
  const int st = ApiUtils_WriteFile(data, count, name, kApiFileOs);
  if (st != VK_SUCCESS) {
    V_DeleteTempFileA(name);
    name[0] = 0;
  }
  return st;
}

bool FolderMode(const MobiBlock* block) { return block->storageMode == 1; }

// Folder mode writes the pictures and the HTML file; memory mode embeds.
int PrepareHtml(MobiBlock* block) {
  MobiReader& reader = block->reader;
  if (!FolderMode(block)) return Mobi_EmbedImages(&reader.text, block->images, reader.firstImageIndex);
  int st = Mobi_WriteImageFiles(block);
  if (st != 1) return st;
  st = Mobi_PointToImageFiles(&reader.text, block->images, reader.firstImageIndex, block->imageFiles);
  if (st != 1) return st;
  return WriteTemp(reader.text.data, reader.text.length, block->htmlFile, "html") == VK_SUCCESS ? 1 : VK_ERR_FILE_WRITE;
}

int Mobi_GetInfo(FilterInfoRecord* record) {
  if (record->File == -1) return VK_ERR_END_OF_DATA;
  FilterFileInfo* out = record->FileInfo;
  if (!out) return VK_ERR_INVALID_PARAMETER;
  MobiBlock* block = FindBlock(record->Slot);
  const bool built = block == nullptr;
  if (built) {
    block = Mobi_NewBlock();
    if (!block) return VK_ERR_NO_MEMORY;
    auto fail = [&](int status) {
      Mobi_FreeBlock(block);
      return status;
    };
    int st = Mobi_BuildBook(static_cast<VKRHANDLE>(record->File), block, true);
    if (st != 1) return fail(st);
    int32_t resolution = record->Resolution;
    if (resolution <= 0) {
      int x = V_GetScreenDpiX();
      int y = V_GetScreenDpiY();
      if (x <= 0) x = 96;
      if (y <= 0) y = 96;
      resolution = x > y ? x : y;
    }
    st = PrepareHtml(block);
    if (st != 1) return fail(st);
    st = HtmlPrep_InfoThroughHostI(record, &block->layout, &block->reader.text,
                                   FolderMode(block) ? block->htmlFile : "", 1, 1);
    if (st != 1) return fail(st);
    block->width = block->layout.pageWidth;
    block->height = block->layout.pageHeight;
    block->resolution = resolution;
  }
  const int32_t total = block->layout.pageCount;
  int32_t page = record->Options ? record->Options->PageNumber : 1;
  if (page > total) page = total;
  if (page < 1) page = 1;
  if (record->Options) record->Options->PageNumber = page;
  const int32_t w = block->width > 0 ? block->width : 0;
  const int32_t h = block->height > 0 ? block->height : 0;
  const int32_t resolution = block->resolution > 0 ? block->resolution : 96;
  out->Width = w;
  out->Height = h;
  out->TotalPages = total;
  out->BitsPerPixel = 24;
  out->HasInches = 1;
  out->InchesUnit = 1;
  // As doubles: 816 pixels at 96 dpi are 8.5 inches, not 8.
  out->PageWidthInches = static_cast<double>(w) / resolution;
  out->PageHeightInches = static_cast<double>(h) / resolution;
  out->PageNumber = page;
  out->ColorHint = 1;
  out->One = 1;
  out->Format = VK_FMT_MOBI;
  out->SizeDisk = static_cast<uint64_t>(h) * ((static_cast<uint64_t>(w) * 24 + 7) / 8);
  out->XResolution = resolution;
  out->YResolution = resolution;
  std::memset(out->Compression, 0, sizeof out->Compression);
  std::memcpy(out->Compression, "None", 4);
  FilterDataSlot* slot = record->Slot;
  if (!built || !slot) {
    if (built) Mobi_FreeBlock(block);
    return 1;
  }
  if (!slot->Block) {
    slot->Block = block;
    slot->Size = 0;
    slot->Kind = slot->KindValue;
    return 1;
  }
  if (FilterDataList* list = WellFormedList(slot)) {
    FilterDataEntry& entry = list->Entries[0];
    if (!entry.Block) {
      entry.Block = block;
      entry.Size = 0;
      entry.Kind = slot->KindValue;
      return 1;
    }
  }
  Mobi_FreeBlock(block);
  return 1;
}

int Mobi_LoadPage(FilterLoadRecord* record) {
  MobiBlock* block = FindBlock(record->Slot);
  MobiBlock* temporary = nullptr;
  if (!block) {
    if (!record->FileName) return VK_ERR_FILE_OPEN;
    temporary = block = Mobi_NewBlock();
    if (!block) return VK_ERR_NO_MEMORY;
  }
  struct Release {
    MobiBlock* block;
    ~Release() {
      if (block) Mobi_FreeBlock(block);
    }
  } release{temporary};
  if (temporary) {
    const VKRHANDLE file = V_RedirectedOpenA(record->FileName, 0, 256);
    if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
    int st = Mobi_BuildBook(file, block, false);
    V_RedirectedClose(file);
    if (st != 1) return st;
    st = PrepareHtml(block);
    if (st != 1) return st;
  }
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
  options.PageNumber = record->Options ? record->Options->PageNumber : 1;
  if (options.PageNumber < 1) options.PageNumber = 1;
  if (FilterDataList* list = WellFormedList(record->Slot)) {
    const FilterDataEntry& e = list->Entries[1];
    if (e.Block) {
      options.Flags |= VK_LO_SUBBLOCK_SUPPLIED;
      options.SubBlock = e.Block;
      options.SubBlockSize = e.Size;
      options.SubBlockKind = e.Kind;
    }
  }
  const bool folder = FolderMode(block);
  const GrowBuffer& text = block->reader.text;
  HtmlRedirectSwitch redirect(VK_REDIRECT_OSFILE, folder);
  if (record->Engine && static_cast<vkdrw::Engine*>(record->Engine)->GetEngineKind() == vkdrw::EngineKindDocCore) {
    if (folder) {
      if (!record->LoadDocCoreFile) return VK_ERR_NULL_POINTER;
      return record->LoadDocCoreFile(block->htmlFile, record->MemoryTarget, &options, &sub);
    }
    if (!record->LoadDocCoreMemory) return VK_ERR_NULL_POINTER;
    return record->LoadDocCoreMemory(text.data, record->MemoryTarget, text.length, &options, &sub);
  }
  BITMAPHANDLE* bitmap = record->Bitmap;
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  if (folder) {
    if (!record->LoadBitmapPath) return VK_ERR_NULL_POINTER;
    return record->LoadBitmapPath(block->htmlFile, bitmap, bitmap->uStructSize, 24, bitmap->Order, 0,
                                  record->Callback, record->UserData, &options, &sub);
  }
  if (!record->LoadBitmapMemory) return VK_ERR_NULL_POINTER;
  return record->LoadBitmapMemory(text.data, bitmap, bitmap->uStructSize, 24, bitmap->Order, 0, record->Callback,
                                  record->UserData, text.length, &options, &sub);
}

}  // namespace

MobiBlock* Mobi_NewBlock() {
  auto* block = new (std::nothrow) MobiBlock();
  if (!block) return nullptr;
  V_ResourceAdd(kResourceKind, block, VK_SRC);
  block->storageMode = V_GetTempFileMode() == 3 ? 0 : 1;
  return block;
}

int Mobi_BuildBook(VKRHANDLE file, MobiBlock* block, bool forInfo) {
  MobiReader& reader = block->reader;
  int st = MobiReader_ReadHeader(file, &reader);
  if (st != 1) {
    MobiReader_Free(&reader);
    return st;
  }
  st = MobiReader_ClassifyRecords(file, &reader);
  if (st == 1) st = MobiReader_DecompressText(file, &reader);
  if (st == 1) st = MobiReader_InlineStyleFlows(file, &reader);
  if (st != 1) return st;
  if (forInfo) HtmlPrep_NulToSpace(reinterpret_cast<char*>(reader.text.data), reader.text.length);
  if (reader.imageCount > 0) {
    st = Mobi_LoadImages(file, &reader, block);
    if (st != 1) return st;
  }
  return Mobi_AddCharsetMeta(&reader);
}

int Mobi_LoadImages(VKRHANDLE file, MobiReader* reader, MobiBlock* block) {
  auto* list = new (std::nothrow) MobiImageList();
  if (!list) return VK_ERR_NO_MEMORY;
  block->images = list;
  const size_t room = static_cast<size_t>(reader->imageCount);
  list->data = static_cast<uint8_t**>(V_LocalAllocInit(room, sizeof(uint8_t*), VK_SRC));
  list->sizes = static_cast<int32_t*>(V_LocalAllocInit(room, sizeof(int32_t), VK_SRC));
  list->records = static_cast<int32_t*>(V_LocalAllocInit(room, sizeof(int32_t), VK_SRC));
  if (!list->data || !list->sizes || !list->records) return VK_ERR_NO_MEMORY;
  for (uint32_t i = static_cast<uint32_t>(reader->firstImageIndex);
       i < reader->recordCount && list->count < reader->imageCount; ++i) {
    if (reader->recordKinds[i] != kMobiImage) continue;
    const int64_t length = MobiReader_RecordLength(reader, i);
    if (length <= 0 || length > INT32_MAX) continue;
    auto* data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(length), 1, VK_SRC));
    if (!data) return VK_ERR_NO_MEMORY;
    if (MobiReader_ReadAt(file, reader->recordOffsets[i], data, length) != 1) {
      V_LocalFree(data, VK_SRC);
      continue;
    }
    if (length >= 4 && (data[0] | 0x20) == 'f' && (data[1] | 0x20) == 'o' && (data[2] | 0x20) == 'n' &&
        (data[3] | 0x20) == 't') {
      V_LocalFree(data, VK_SRC);
      --reader->imageCount;
      continue;
    }
    list->data[list->count] = data;
    list->sizes[list->count] = static_cast<int32_t>(length);
    list->records[list->count] = static_cast<int32_t>(i);
    ++list->count;
  }
  return 1;
}

int Mobi_AddCharsetMeta(MobiReader* reader) {
  static const char kMeta[] = "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />";
  GrowBuffer& text = reader->text;
  if (!reader->utf8 || !text.data || text.length < 6) return 1;
  const uint8_t* at = nullptr;
  for (uint64_t i = 0; i + 6 <= text.length; ++i)
    if (std::memcmp(text.Bytes() + i, "<head>", 6) == 0) {
      at = text.Bytes() + i + 6;
      break;
    }
  if (!at) return 1;
  const uint64_t position = static_cast<uint64_t>(at - text.Bytes());
  if (text.Insert(position, kMeta, sizeof kMeta - 1, 1) != 1) return VK_ERR_NO_MEMORY;
  return HtmlPrep_KeepTerminated(&text);
}

int Mobi_WriteImageFiles(MobiBlock* block) {
  const MobiImageList* images = block->images;
  if (!images || images->count == 0) return 1;
  block->imageFiles = new (std::nothrow) char[images->count][260];
  if (!block->imageFiles) return VK_ERR_NO_MEMORY;
  std::memset(block->imageFiles, 0, static_cast<size_t>(images->count) * 260);
  for (int32_t i = 0; i < images->count; ++i) {
    if (!images->data[i] || images->sizes[i] <= 0) continue;
    const int st = WriteTemp(images->data[i], static_cast<uint64_t>(images->sizes[i]), block->imageFiles[i], "tmp");
    if (st != VK_SUCCESS) {
      Mobi_DeleteFiles(block);
      return st;
    }
  }
  return 1;
}

int Mobi_PointToImageFiles(GrowBuffer* text, const MobiImageList* images, int32_t firstImageIndex,
                           char (*names)[260]) {
  if (text->data && text->length >= 2) {
    uint8_t* b = text->Bytes();
    const bool big = b[0] == 0xFE && b[1] == 0xFF;
    if (big || (b[0] == 0xFF && b[1] == 0xFE)) {
      const uint64_t pairs = text->length / 2;
      if (big)
        for (uint64_t i = 0; i < pairs; ++i) std::swap(b[2 * i], b[2 * i + 1]);
      if (pairs - 1 <= INT32_MAX / 3) {
        // Three UTF-8 bytes per unit at most: the converted text always fits.
        const int room = static_cast<int>((pairs - 1) * 3 + 1);
        GrowBuffer converted;
        if (converted.Resize(static_cast<uint64_t>(room)) != 1) return VK_ERR_NO_MEMORY;
        std::vector<uint16_t> units(pairs - 1);
        for (uint64_t i = 1; i < pairs; ++i) units[i - 1] = static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
        const int made = pairs > 1 ? UTF16ToMultiByte(65001, units.data(), static_cast<int>(pairs - 1),
                                                      reinterpret_cast<char*>(converted.Bytes()), room)
                                   : 0;
        if (made > 0) {
          if (text->Resize(0) != 1 || text->AppendBytes(converted.Bytes(), static_cast<size_t>(made)) != 1)
            return VK_ERR_NO_MEMORY;
          HtmlPrep_KeepTerminated(text);
        }
      }
    }
  }
  HtmlPrep_NulToSpace(reinterpret_cast<char*>(text->data), text->length);
  if (!names) return 1;
  return RewriteReferences(text, images, firstImageIndex, [&](GrowBuffer* out, int32_t image) -> int {
    if (!names[image][0]) return 1;
    const char* base = BaseName(names[image]);
    if (out->AppendBytes("src=", 4) != 1 || out->AppendBytes(base, std::strlen(base)) != 1 ||
        out->AppendBytes(" ", 1) != 1)
      return VK_ERR_NO_MEMORY;
    return 1;
  });
}

int Mobi_EmbedImages(GrowBuffer* text, const MobiImageList* images, int32_t firstImageIndex) {
  if (text->data)
    for (uint64_t i = 0; i < text->length; ++i)
      if (text->Bytes()[i] == 0) text->Bytes()[i] = ' ';
  GrowBuffer encoded;
  return RewriteReferences(text, images, firstImageIndex, [&](GrowBuffer* out, int32_t image) -> int {
    const uint64_t n = static_cast<uint64_t>(images->sizes[image]);
    const uint64_t room = 4 * ((n + 2) / 3) + 1;
    if (encoded.Resize(room) != 1) return VK_ERR_NO_MEMORY;
    uint64_t count = 0;
    const int st = HtmlPrep_Base64Encode(images->data[image], n, reinterpret_cast<char*>(encoded.Bytes()), room, &count);
    if (st != 1) return st;
    if (out->AppendBytes("src=\"data:image;base64,", 23) != 1 || out->AppendBytes(encoded.Bytes(), count) != 1 ||
        out->AppendBytes("\"", 1) != 1)
      return VK_ERR_NO_MEMORY;
    return 1;
  });
}

void Mobi_DeleteFiles(MobiBlock* block) {
  if (!block->imageFiles) return;
  const int32_t count = block->images ? block->images->count : 0;
  for (int32_t i = 0; i < count; ++i)
    if (block->imageFiles[i][0]) V_DeleteTempFileA(block->imageFiles[i]);
  delete[] block->imageFiles;
  block->imageFiles = nullptr;
}

int Mobi_FreeBlock(MobiBlock* block) {
  if (!block) return VK_ERR_INVALID_PARAMETER;
  if (IsMob(block)) {
    Mobi_DeleteFiles(block);
    if (MobiImageList* list = block->images) {
      for (int32_t i = 0; i < list->count; ++i)
        if (list->data && list->data[i]) V_LocalFree(list->data[i], VK_SRC);
      if (list->data) V_LocalFree(list->data, VK_SRC);
      if (list->sizes) V_LocalFree(list->sizes, VK_SRC);
      if (list->records) V_LocalFree(list->records, VK_SRC);
      delete list;
      block->images = nullptr;
    }
    HtmlPrep_FreeLayout(&block->layout);
    MobiReader_Free(&block->reader);
    if (block->htmlFile[0]) V_DeleteTempFileA(block->htmlFile);
  }
  V_ResourceRemove(kResourceKind, block, VK_SRC);
  delete block;
  return 1;
}

extern "C" VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Mobi_GetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Mobi_LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  if (block && flag == 0 && IsMob(block)) Mobi_FreeBlock(static_cast<MobiBlock*>(block));
  return 1;
}
