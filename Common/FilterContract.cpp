/*
 * Passes a rendered page, its description and status answers between a filter and its host through
 * the host's own records. Filter_SendBitmapRows carries the pixels: it checks the records, opens
 * access to the bitmap, gives the callback one row at a time with its Filter_RowFlags value, then
 * closes access. Filter_ApplyRequestedPage settles which page is meant, and Filter_FillFileInfo
 * reports what that page measures. No state is kept here between calls.
 */
#include "FilterContract.h"

#include <algorithm>
#include <cstring>

#include "FilterData.h"
#include "vkkrn.h"

uint32_t Filter_RowFlags(int32_t row, int32_t height) {
  uint32_t flags = VK_ROW_ALWAYS;
  if (row == 0) flags |= VK_ROW_FIRST;
  if (row == height - 1) flags |= VK_ROW_LAST;
  return flags;
}

int Filter_SendBitmapRows(BITMAPHANDLE* bitmap, const FilterLoadRecord* load, int32_t copyResolution) {
  if (!bitmap || !load) return VK_ERR_INVALID_PARAMETER;
  if (load->Engine) return VK_SUCCESS;
  if (!(bitmap->Flags & VK_BMF_ALLOCATED)) return VK_ERR_NO_BITMAP_DATA;
  if (copyResolution && load->Bitmap) {
    bitmap->XResolution = load->Bitmap->XResolution;
    bitmap->YResolution = load->Bitmap->YResolution;
  }
  if (bitmap->BytesPerLine <= 0) return VK_ERR_NO_MEMORY;
  const uint32_t rowBytes = static_cast<uint32_t>(bitmap->BytesPerLine);
  const int32_t height = bitmap->Height;
  // Rows stored whole go out straight from the storage: the callback copies
  // them anyway, and the page is freed after.
  const bool direct = bitmap->Data && height > 0 && bitmap->DataSize >= static_cast<int64_t>(rowBytes) * height;
  uint8_t* buffer = nullptr;
  if (!direct) {
    buffer = static_cast<uint8_t*>(V_LocalAlloc(rowBytes, 1, VK_SRC));
    if (!buffer) return VK_ERR_NO_MEMORY;
  }

  // Access is opened after the row buffer exists, so a failed allocation can return with nothing
  // to release.
  int status = V_IntAccessBitmap(bitmap, 0);
  const bool granted = status == VK_SUCCESS;
  if (granted && height > 0) {
    // A missing callback is an error only when there are rows to send; a page of height 0 succeeds
    // without one.
    if (!load->Callback) status = VK_ERR_INVALID_PARAMETER;
    for (int32_t i = 0; i < height && status == VK_SUCCESS; ++i) {
      uint8_t* row = direct ? bitmap->Data + static_cast<size_t>(i) * rowBytes : buffer;
      if (!direct) {
        const int copied = V_GetBitmapRow(bitmap, buffer, i, rowBytes);
        // A copy result of 0 also ends the loop and is returned as it stands, so the caller must
        // compare with VK_SUCCESS and not just test for negative values.
        if (copied <= 0) {
          status = copied;
          break;
        }
      }
      status = load->Callback(load->FileInfo, bitmap, row, Filter_RowFlags(i, height), i, 1, load->UserData);
    }
  }
  // Runs after a stopped loop too, since each granted access needs its release.
  if (granted) V_IntReleaseBitmap(bitmap, 1, 1);
  if (buffer) V_LocalFree(buffer, VK_SRC);
  return status;
}

int Filter_PollStatus(const StatusCallbackRecord* status) {
  if (!status || !status->Callback) return VK_SUCCESS;
  return status->Callback(0, status->UserData);
}

bool Filter_NoteFailure(ServiceGetter getService, const char* cause) {
  if (!getService || !cause || !*cause) return false;
  auto note = reinterpret_cast<FailureNoteFunction>(getService(VK_SVC_NOTE_FAILURE));
  if (!note) return false;
  note(cause);
  return true;
}

void Filter_ApplyRequestedPage(FilterLoadOptions* options, FilterFileInfo* info) {
  if (!options || options->PageNumber >= 1) return;
  options->PageNumber = 1;
  if (info) info->PageNumber = 1;
}

bool Filter_CountsLater(const FilterInfoRecord* record) {
  return record && !record->DocCore && record->Slot && (record->Slot->Flags & VK_SLOT_COUNT_LATER) &&
         !(record->Options && record->Options->PageNumber == VK_PAGE_INFO_ONLY);
}

void Filter_FillFileInfo(FilterFileInfo* info, const FilterPageInfo& page) {
  if (!info) return;
  info->Format = page.format;
  info->Width = page.width;
  info->Height = page.height;
  info->BitsPerPixel = page.bitsPerPixel;
  // Rows round up to whole bytes, in 64 bits so that the product does not overflow an int: 10
  // pixels at 1 bit give (10 + 7) / 8 = 2 bytes, and 3 such rows give 6. Negative sizes count as
  // 0.
  const uint64_t rowBytes = (static_cast<uint64_t>(std::max(page.width, 0)) * std::max(page.bitsPerPixel, 0) + 7) / 8;
  const uint64_t imageSize = static_cast<uint64_t>(std::max(page.height, 0)) * rowBytes;
  info->SizeDisk = imageSize;
  std::memset(info->Compression, 0, 8);
  std::memcpy(info->Compression, "None", 4);
  info->One = 1;
  info->ColorHint = 0;
  // Page 7 of 5 is reported as 5; with no pages the number is 0.
  info->PageNumber = std::clamp(page.page, 0, std::max(page.pageCount, 0));
  info->TotalPages = page.pageCount;
  info->XResolution = page.xResolution;
  info->YResolution = page.yResolution;
  // The inch fields are written only when the caller's stated size exceeds the basic record,
  // because a basic record has no room for them.
  if (info->uStructSize > VK_FILEINFO_SIZE_BASIC) {
    info->HasInches = 1;
    info->PageWidthInches = page.widthInches;
    info->PageHeightInches = page.heightInches;
    info->InchesUnit = 1;
  }
}

int Filter_FreeOwnBlock(void* block, int32_t flag, uint32_t tag, void (*destroy)(void* block)) {
  if (flag == 0 && block && destroy && FilterData_Tag(block) == tag) destroy(block);
  return VK_SUCCESS;
}
