// A plug-in for the road through the real file host: its file holds the
// path of a PDF, which the hand-over has the host describe and render, as
// the HTML engine does with its converted document. A file that starts
// "chapter:" plays an e-book instead: it asks the host, twice, about the
// HTML document named after the prefix, keeping the answer at index 1 of
// its slot, and fails the call when the slot does not hold what it should.
#include <cstring>

#include "HtmlLayout.h"
#include "HtmlPrepareTools.h"
#include "vkexport.h"
#include "vkkrn.h"

namespace {

bool PdfPathOf(const char* name, char* path, size_t room) {
  VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
  if (file == VK_INVALID_RHANDLE) return false;
  int32_t got = V_RedirectedRead(file, path, static_cast<int32_t>(room - 1));
  V_RedirectedClose(file);
  if (got <= 0) return false;
  path[got] = 0;
  if (char* nl = std::strchr(path, '\n')) *nl = 0;
  return true;
}

bool HoldsCache(const FilterDataSlot* slot) { return slot && slot->Block && slot->Kind == VK_KIND_LIST; }

constexpr uint32_t kOwnTag = VK_TAG('T', 'C', 'H', 'P');

int PlayBook(FilterInfoRecord* record, const char* document) {
  FilterDataSlot* slot = record->Slot;
  if (!slot || slot->Block) return VK_ERR_INVALID_PARAMETER;
  auto* own = static_cast<uint32_t*>(V_LocalAllocInit(4, sizeof(uint32_t), VK_SRC));
  if (!own) return VK_ERR_NO_MEMORY;
  own[0] = kOwnTag;
  slot->Block = own;
  slot->Size = 16;
  slot->Kind = slot->KindValue;
  GrowBuffer text;
  const char html[] = "<html><body>chapter</body></html>";
  if (text.AppendBytes(html, sizeof html - 1) != 1) return VK_ERR_NO_MEMORY;
  HtmlLayout layout{};
  int st = HtmlPrep_InfoThroughHostI(record, &layout, &text, document, 1, 1);
  if (st != 1) return st;
  const auto* list = static_cast<const FilterDataList*>(slot->Block);
  if (slot->Kind != VK_KIND_LIST || list->Tag != VK_TAG_LIST || list->Count != 2 || list->Entries[0].Block != own ||
      !list->Entries[1].Block)
    return VK_ERR_FORMAT;
  void* first = list->Entries[1].Block;
  // The second request hands the cached block over and gets it back.
  st = HtmlPrep_InfoThroughHostI(record, &layout, &text, document, 1, 1);
  if (st != 1) return st;
  list = static_cast<const FilterDataList*>(slot->Block);
  if (list->Count != 2 || list->Entries[1].Block != first) return VK_ERR_FORMAT;
  FilterFileInfo* info = record->FileInfo;
  info->TotalPages = layout.pageCount;
  info->Width = layout.pageWidth;
  info->Height = layout.pageHeight;
  return 1;
}

}  // namespace

extern "C" VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  char pdf[1024];
  if (!record || !PdfPathOf(record->FileName, pdf, sizeof pdf)) return VK_ERR_FORMAT;
  if (std::strncmp(pdf, "chapter:", 8) == 0) return PlayBook(record, pdf + 8);
  FilterFileInfo described{};
  return HtmlPrep_InfoThroughHostPdf(record, &described, pdf, VK_REDIRECT_OSFILE, HoldsCache(record->Slot));
}

extern "C" VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  char pdf[1024];
  if (!record || !PdfPathOf(record->FileName, pdf, sizeof pdf)) return VK_ERR_FORMAT;
  // The load describes the PDF, as the engine keeps it from its info call.
  FilterFileInfo described{};
  if (record->FileInfo) std::memcpy(&described, record->FileInfo, sizeof described);
  described.uStructSize = VK_FILEINFO_SIZE;
  described.Format = VK_FMT_PDF;
  return HtmlPrep_LoadThroughHost(record, &described, pdf, VK_REDIRECT_OSFILE, HoldsCache(record->Slot));
}

// Only the book's own block is ours; lists and the PDF filter's blocks are
// the host's to free.
extern "C" VK_EXPORT int fltFreeData(void* block, int32_t) {
  if (block && *static_cast<uint32_t*>(block) == kOwnTag) V_LocalFree(block, VK_SRC);
  return 1;
}
