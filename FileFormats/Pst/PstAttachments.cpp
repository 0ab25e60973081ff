// The attachment exports: one attachment's bytes, or the list of a
// message's attachments with their properties.
#include "PstAttachments.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "PendingPstLoader.h"
#include "PstFilter.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Opens the file by name and runs the loader's attachment walk over it.
int WalkAttachments(const char* fileName, const AttachmentMessageRef* message, AttachmentRequest* request,
                    int32_t* format) {
  // Pst_LoadMessage is a weak symbol, so its address is null when no definition is linked in.
  // Testing it before the open means this return has no handle to close.
  if (!Pst_LoadMessage) return VK_ERR_NOT_AVAILABLE;
  VKRHANDLE h = V_RedirectedOpenA(fileName, 0, 256);
  if (h == VK_INVALID_RHANDLE || h == 0) return VK_ERR_FILE_NOT_OPENED;
  uint8_t first[12];
  // A file shorter than 12 bytes ends as a read error, so Pst_IdentifyFile does not see a partly
  // filled buffer.
  int st = V_RedirectedSeek(h, 0, SEEK_SET) == 0 && V_RedirectedRead(h, first, 12) == 12 ? VK_SUCCESS
                                                                                          : VK_ERR_FILE_READ;
  PstBlock* block = nullptr;
  if (st == VK_SUCCESS) {
    *format = Pst_IdentifyFile(first);
    block = new (std::nothrow) PstBlock;
    if (!block) st = VK_ERR_NO_MEMORY;
  }
  if (st == VK_SUCCESS) {
    // Message numbers count from 1 and the loader's index from 0; without a message reference the
    // first message is taken.
    int32_t index = (message ? message->messageNumber : 1) - 1;
    int32_t bodyKind = kBodyNone;
    // The loader gets a copy, so *format keeps what Pst_IdentifyFile found, whatever the loader
    // writes back.
    int32_t fmt = *format;
    st = Pst_LoadMessage(fileName, block, &fmt, &index, &bodyKind, 1, static_cast<int64_t>(h), request);
  }
  PstBlock_Delete(block);
  V_RedirectedClose(h);
  return st;
}

void FreeText(char** text) {
  if (*text) V_LocalFree(*text, VK_SRC);
  *text = nullptr;
}

}  // namespace

// Frees what the entry points to, not the entry, which is part of an array. The pointers are
// cleared, so a second release does nothing.
void AttachmentInfoEntry_Release(AttachmentInfoEntry* entry) {
  if (!entry) return;
  FreeText(&entry->fileName);
  FreeText(&entry->displayName);
  FreeText(&entry->description);
  if (entry->pairs) V_LocalFree(entry->pairs, VK_SRC);
  entry->pairs = nullptr;
  entry->pairCount = 0;
}

int Pst_ExtractAttachment(AttachmentExtractRecord* record) {
  if (record->attachmentNumber < 1) return VK_ERR_INVALID_PARAMETER;
  if (!AttachmentExtractRecord_Take) return VK_ERR_NOT_AVAILABLE;
  AttachmentRequest request = {record->attachmentNumber, 0, AttachmentExtractRecord_Take, record};
  int32_t format = 0;
  int st = WalkAttachments(record->fileName, record->message, &request, &format);
  // A walk that the callback ended with 2 has succeeded.
  if (st == 2) st = VK_SUCCESS;
  if (st == VK_SUCCESS) {
    // A walk can succeed without delivering anything, for instance when the number is higher than
    // the message's attachment count. An output file, result data or a non-zero length each count
    // as delivery.
    const bool wrote = record->outputFileName && access(record->outputFileName, F_OK) == 0;
    if (!wrote && !record->resultData && record->resultLength == 0) return VK_ERR_PDF_EMBEDDED_FILE;
  }
  return st;
}

int Pst_GetAttachmentInfo(AttachmentInfoRequest* request) {
  if (!AttachmentEntryList_Collect) return VK_ERR_NOT_AVAILABLE;
  AttachmentEntryList entries(5, true);
  AttachmentRequest walk = {-1, 1, AttachmentEntryList_Collect, &entries};
  int32_t format = 0;
  int st = WalkAttachments(request->fileName, request->message, &walk, &format);
  if (st == 2) st = VK_SUCCESS;
  AttachmentInfoList* list = nullptr;
  AttachmentInfoEntry* array = nullptr;
  if (st == VK_SUCCESS && entries.Count() == 0) st = VK_ERR_PST_NO_ATTACHMENT;
  if (st == VK_SUCCESS) {
    list = static_cast<AttachmentInfoList*>(V_LocalAllocInit(1, sizeof(AttachmentInfoList), VK_SRC));
    array = static_cast<AttachmentInfoEntry*>(V_LocalAllocInit(entries.Count(), sizeof(AttachmentInfoEntry), VK_SRC));
    if (!list || !array) st = VK_ERR_NO_MEMORY;
  }
  // Up to here the collected entries still own their texts and pairs, so a failure releases them
  // one by one.
  if (st != VK_SUCCESS) {
    for (uint64_t i = 0; i < entries.Count(); ++i) AttachmentInfoEntry_Release(&entries[i]);
    if (list) V_LocalFree(list, VK_SRC);
    if (array) V_LocalFree(array, VK_SRC);
    return st;
  }
  // The bytewise copy hands the texts and pairs over to the result array. The collected entries
  // must not be released after this, or the caller would get freed pointers.
  memcpy(array, entries.Items(), entries.Count() * sizeof(AttachmentInfoEntry));
  for (uint64_t i = 0; i < entries.Count(); ++i) {
    AttachmentInfoEntry& e = array[i];
    for (uint64_t p = 0; e.pairs && p < e.pairCount; ++p) {
      char* name = e.pairs[p].name;
      const size_t n = strnlen(name, sizeof e.pairs[p].name);
      // Cuts one closing mark, so "Subject:" becomes "Subject"; a name that is just ":" stays.
      if (n > 1 && (name[n - 1] == ':' || name[n - 1] == '=')) name[n - 1] = 0;
    }
  }
  list->format = format;
  list->entrySize = sizeof(AttachmentInfoEntry);
  list->count = entries.Count();
  list->entries = array;
  request->result = list;
  return VK_SUCCESS;
}
