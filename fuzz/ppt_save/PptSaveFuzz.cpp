// The PPT writer appending a page to a hostile existing file held in
// memory: a refusal must leave every byte as it was, a success must leave a
// presentation the reader takes.
#include <cstdint>
#include <cstring>

#include "PptEntry.h"
#include "PptPresentation.h"
#include "PptSave.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

// The host's picture, as bytes the writer stores without reading them.
int FixedPicture(void** handle, BITMAPHANDLE*, int32_t, int32_t, int32_t, uint64_t* size, void*) {
  // Eight signature bytes and the values 1 to 8 fill the first 16 bytes; the other 24 are zero.
  static const uint8_t kPicture[40] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3, 4, 5, 6, 7, 8};
  *handle = V_GlobalAlloc(VK_GMEM_MOVEABLE, sizeof kPicture);
  // Reported as a status, so fltSave sees an ordinary callback failure.
  if (!*handle) return VK_ERR_NO_MEMORY;
  std::memcpy(V_OsLockHandle(*handle), kPicture, sizeof kPicture);
  *size = sizeof kPicture;
  return VK_SUCCESS;
}

// One 64 by 48 page at 24 bits, made once and shared by all inputs.
BITMAPHANDLE g_page;

// Plays the saved bytes back under a fresh redirected name and loads slide 1. The bytes stay the
// caller's, and at least one slide must be counted.
bool ReaderTakes(const void* bytes, int64_t size) {
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, bytes, size, size);
  PptPresentation p{};
  p.handle = V_RedirectedOpenA(name, 0, 256);
  p.requestedPage = 1;
  // The handle test comes first, so no load is tried on a failed open. The result is taken before
  // the release because it reads p.slideCount.
  const bool ok = p.handle != VK_INVALID_RHANDLE && PptReader_LoadSlides(&p) == VK_SUCCESS && p.slideCount >= 1;
  // Releasing the presentation is separate from closing its handle, which follows before the
  // redirection under it is stopped.
  PptPresentation_Release(&p);
  if (p.handle != VK_INVALID_RHANDLE) V_RedirectedClose(p.handle);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return ok;
}

}  // namespace

// A nonzero return reports that the page could not be created.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return V_CreateBitmap(&g_page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 64, 48, 24, VK_ORDER_BGR, nullptr,
                        VK_VIEW_TOPLEFT, nullptr, 0) == VK_SUCCESS
             ? 0
             : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  // A zero width means the page does not exist yet, so its creation is tried here.
  if (!g_page.Width) LLVMFuzzerInitialize(nullptr, nullptr);
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  // An empty input may come with a null pointer, so kEmpty supplies a valid address with length 0.
  // The write and grow flags let the save change and lengthen the file.
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA | VK_RTB_WRITE | VK_RTB_GROW, size ? data : &kEmpty,
                          static_cast<int64_t>(size), static_cast<int64_t>(size));
  FilterSaveOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = 2;
  FilterSaveRecord r;
  std::memset(&r, 0, sizeof r);
  r.FileName = name;
  r.Bitmap = &g_page;
  r.BitsPerPixel = 24;
  r.Format = VK_FMT_PPT_PNG;
  r.Quality = 75;
  r.Options = &options;
  r.BitmapToMemory = FixedPicture;
  const int status = fltSave(&r);
  void* after = nullptr;
  int64_t length = 0;
  // Ends the redirection and fetches the final contents and length, which both checks below need.
  // The block is freed at the end, whatever the status.
  V_StopRedirectToBuffer(redirect, &after, &length, nullptr);
  if (status != VK_SUCCESS) {
    // Refused: the file is as it was.
    if (length != static_cast<int64_t>(size) || (size && std::memcmp(after, data, size) != 0)) __builtin_trap();
  } else if (!ReaderTakes(after, length)) {
    __builtin_trap();
  }
  if (after) V_GlobalFree(after);
  return 0;
}
