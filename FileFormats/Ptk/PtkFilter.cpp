// What fltInfo and fltLoad do: count the pages, find the requested one, and
// describe it or draw it and hand its rows to the host.
#include <cstring>

#include "PtkDocument.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

namespace {

// Gives a resolution above zero, so callers may divide by it. A zero field is also filled in for
// the host with the screen's DPI, while a negative one stays as it is and gives 96.
int32_t Resolution(int32_t* field) {
  if (*field == 0) *field = V_GetScreenDpiX();
  return *field > 0 ? *field : 96;
}


// The page to draw: 0 becomes 1, a request past the count the count.
int32_t ChoosePage(int32_t requested, int32_t count, bool* clamped) {
  *clamped = requested > count;
  // Both callers have already refused a count of 0, so this is at least 1: page 9 of 4 gives 4.
  if (*clamped) return count;
  return requested == 0 ? 1 : requested;
}

// Each row carries 3, the first adds 4 and the last adds 8, so three rows get 7, 3, 11. A single
// row is both first and last and has to be tested before row 0, or it would lose its end mark.
uint32_t RowFlags(int32_t row, int32_t height) {
  if (height == 1) return 15;
  if (row == 0) return 7;
  return row == height - 1 ? 11 : 3;
}

// Hands the rows over one at a time through a single buffer, which the next row overwrites. A
// result of 0 or less from the read or the callback stops the loop and is returned.
int PtkSendBitmapRows(BITMAPHANDLE* bitmap, FilterLoadRecord* record) {
  if (bitmap->BytesPerLine <= 0) return VK_ERR_NO_MEMORY;
  auto* row = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(bitmap->BytesPerLine), 1, VK_SRC));
  if (!row) return VK_ERR_NO_MEMORY;
  int result = V_IntAccessBitmap(bitmap, 0);
  if (result == 1) {
    for (int32_t y = 0; y < bitmap->Height; ++y) {
      result = V_GetBitmapRow(bitmap, row, y, static_cast<uint32_t>(bitmap->BytesPerLine));
      if (result <= 0) break;
      if (!record->Callback) {
        // A successful read can leave any positive number in result, so without a callback it is
        // set back to 1, the success value.
        result = 1;
        continue;
      }
      result = record->Callback(record->FileInfo, bitmap, row, RowFlags(y, bitmap->Height), y, 1, record->UserData);
      if (result <= 0) break;
    }
  }
  V_IntReleaseBitmap(bitmap, 1, result);
  V_LocalFree(row, VK_SRC);
  return result;
}

// Cleans up on every return once the file is open. Ptk_LoadPage also calls PtkReleasePage itself,
// so that function has to bear a second call.
struct LoadScope {
  PtkDocument* d;
  ~LoadScope() {
    PtkReleasePage(d);
    PtkFreePageBitmap(d);
  }
};

}  // namespace

// Reads the file twice, first to count pages and then to find the wanted one, and works out the
// page size without drawing.
int Ptk_GetInfo(FilterInfoRecord* record) {
  PtkDocument d;
  PtkDocument_Init(&d);
  if (!record->FileName) return kPtkNoFileName;
  if (!record->FileInfo) return VK_ERR_INVALID_PARAMETER;
  d.resolution = Resolution(&record->Resolution);
  d.file = record->File;
  // The host's handle: never closed here.
  struct FontScope {
    PtkDocument* d;
    ~FontScope() { PtkFreeFonts(d); }
  } fonts{&d};
  // The handle comes from the host and may stand anywhere in the file.
  if (PtkSeek(&d, 0) != 1) return kPtkShortRead;
  int32_t count = 0;
  int status = PtkCountPages(&d, &count);
  if (status != 1) return status;
  if (count == 0) return kPtkMalformed;
  bool clamped = false;
  d.requestedPage = ChoosePage(record->Options ? record->Options->PageNumber : 1, count, &clamped);
  if (PtkSeek(&d, 0) != 1) return kPtkShortRead;
  status = PtkLocatePage(&d);
  // The fonts are not needed for the size, so they go before the host is called. The guard above
  // frees again on return, which needs a list that can be freed twice.
  PtkFreeFonts(&d);
  if (status != 1) return status;
  char directory[512];
  const size_t length = std::strlen(record->FileName);
  directory[0] = '\0';
  // A path of 511 characters just fits with its terminator. A longer one leaves the directory
  // empty, and the overlay is not queried.
  if (length < sizeof directory) {
    std::memcpy(directory, record->FileName, length + 1);
    PtkDirectoryOfPath(directory);
  }
  FilterFileInfo block;
  {
    // The inner braces end this scope right after the host's call, so the page size is computed
    // with the thread's own I/O functions restored.
    PtkRedirectScope redirect;
    if (length < sizeof directory) {
      PtkQueryOverlayInfo(record->FileInfoByPath, &block, d.overlayName, directory, d.requestedPage,
                          record->PtkCallback, record->PtkUserData, record->PtkMode);
    } else {
      std::memset(&block, 0, sizeof block);
    }
    // A callback that answered oddly leaves no size behind.
    if (block.Width < 0 || block.Height < 0) std::memset(&block, 0, sizeof block);
  }
  status = PtkComputePageSize(&d, &block);
  if (status != 1) return status;
  FilterFileInfo* info = record->FileInfo;
  info->Format = kPtkFormat;
  info->PageNumber = d.requestedPage;
  info->TotalPages = count;
  info->Width = d.pageGeometry.width;
  info->Height = d.pageGeometry.height;
  info->BitsPerPixel = 1;
  // Rows are one bit per pixel, padded to whole bytes: 850 by 1100 gives 107 * 1100 = 117,700. The
  // cast makes the product 64-bit.
  info->SizeDisk = static_cast<uint64_t>(d.pageGeometry.height) * ((d.pageGeometry.width + 7) / 8);
  info->XResolution = info->YResolution = d.resolution;
  info->PageWidthInches = static_cast<double>(d.pageGeometry.width) / d.resolution;
  info->PageHeightInches = static_cast<double>(d.pageGeometry.height) / d.resolution;
  info->One = 1;
  info->ColorHint = 1;
  info->HasInches = 1;
  info->InchesUnit = 1;
  return 1;
}

int Ptk_LoadPage(FilterLoadRecord* record) {
  PtkDocument d;
  PtkDocument_Init(&d);
  if (!record->FileName) return kPtkNoFileName;
  d.file = V_RedirectedOpenA(record->FileName, 0, 256);
  if (d.file == -1) return kPtkCannotOpen;
  LoadScope scope{&d};
  d.resolution = Resolution(&record->Resolution);
  int32_t count = 0;
  int status = PtkCountPages(&d, &count);
  if (status != 1) return status;
  if (count == 0) return kPtkMalformed;
  bool clamped = false;
  d.requestedPage = ChoosePage(record->Options ? record->Options->PageNumber : 1, count, &clamped);
  // Tells the host which page is really drawn. A request of 0 is drawn as page 1 but not written
  // back.
  if (clamped && record->Options) record->Options->PageNumber = d.requestedPage;
  if (PtkSeek(&d, 0) != 1) return kPtkShortRead;
  d.hostImageCallback = record->PtkCallback;
  d.hostImageCallbackData = record->PtkUserData;
  d.hostImageMode = record->PtkMode;
  d.pageBitmap = static_cast<BITMAPHANDLE*>(V_LocalAlloc(1, sizeof(BITMAPHANDLE), VK_SRC));
  if (!d.pageBitmap) return VK_ERR_NO_MEMORY;
  // Clears the flags too, so the handle does not count as allocated until the page set-up has made
  // its bitmap.
  std::memset(d.pageBitmap, 0, sizeof(BITMAPHANDLE));
  status = PtkPreparePage(record->LoadFile, &d, record->FileName, record->Bitmap);
  if (status != 1) return status;
  const int text = PtkProcessTextData(&d);
  // The page bitmap has to survive this call, since its rows are sent next.
  PtkReleasePage(&d);
  int rows = 1;
  if (text == 1 && d.pageBitmap && (d.pageBitmap->Flags & VK_BMF_ALLOCATED))
    rows = PtkSendBitmapRows(d.pageBitmap, record);
  // An error in the text wins, and in that case no rows have been sent, so the host gets no
  // half-drawn page.
  if (text != 1) return text;
  return rows;
}
