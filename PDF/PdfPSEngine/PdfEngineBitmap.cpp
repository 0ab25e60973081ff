// Pixmaps of the PDF library as 32-bit toolkit bitmaps (annotation pictures),
// and the release of a pixmap whose pixels were handed on.
#include <mupdf/fitz.h>

#include <cstring>

#include "PdfAdaptations.h"
#include "PdfEngineBitmap.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdfengine {

void ReleasePixmap(fz_context* ctx, fz_pixmap* pix) {
  if (!ctx || !pix || (pix->xres < -10000 && pix->yres < -10000)) return;
  // The pixels are the caller's by now: only the record and its colour
  // space reference go.
  if (pix->flags & FZ_PIXMAP_FLAG_FREE_SAMPLES) pix->flags &= ~FZ_PIXMAP_FLAG_FREE_SAMPLES;
  fz_drop_pixmap(ctx, pix);
}

int PixmapToBitmapHandle(fz_context* ctx, fz_pixmap* pix, BITMAPHANDLE** out) {
  if (!ctx || !pix || !out) return VK_ERR_NULL_POINTER;
  if (pix->n != 4 || !pix->alpha) return VK_ERR_UNSUPPORTED_DEPTH;
  *out = nullptr;
  auto* bitmap = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, VK_BITMAPHANDLE_SIZE, VK_SRC));
  if (!bitmap) return VK_ERR_NO_MEMORY;
  int status = V_CreateBitmap(bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, pix->w, pix->h, 32, VK_ORDER_RGB,
                              nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
  const bool created = status == VK_SUCCESS;
  if (created) status = V_IntAccessBitmap(bitmap, 0);
  if (created && status == VK_SUCCESS) {
    const size_t rowBytes = size_t(pix->w) * 4;
    // Samples in a huge-memory block are reached window by window; each
    // window holds whole rows.
    void* block = v_pdf_huge_block_of(ctx, pix->samples);
    int32_t row = 0;
    while (status == VK_SUCCESS && row < pix->h) {
      const uint8_t* bytes = pix->samples + size_t(row) * pix->stride;
      uint64_t rowsHere = uint64_t(pix->h - row);
      if (block) {
        void* window = nullptr;
        uint64_t available = 0;
        status = V_PdfHugeMemoryAccess(block, &window, uint64_t(row) * pix->stride, pix->stride, &available);
        if (status != VK_SUCCESS) break;
        bytes = static_cast<const uint8_t*>(window);
        rowsHere = available / pix->stride;
        if (rowsHere == 0) rowsHere = 1;
        if (rowsHere > uint64_t(pix->h - row)) rowsHere = uint64_t(pix->h - row);
      }
      const bool together = size_t(bitmap->BytesPerLine) == size_t(pix->stride) && rowBytes == size_t(pix->stride);
      if (together) {
        const int put = V_PutBitmapRow(bitmap, bytes, row, static_cast<uint32_t>(rowsHere * pix->stride));
        if (put <= 0) status = put < 0 ? put : VK_ERR_NO_MEMORY;
        row += static_cast<int32_t>(rowsHere);
      } else {
        for (uint64_t i = 0; i < rowsHere && status == VK_SUCCESS; ++i, ++row) {
          const int put = V_PutBitmapRow(bitmap, bytes + i * pix->stride, row, static_cast<uint32_t>(rowBytes));
          if (put <= 0) status = put < 0 ? put : VK_ERR_NO_MEMORY;
        }
      }
    }
    V_IntReleaseBitmap(bitmap, 0, status);
  }
  if (status != VK_SUCCESS) {
    FreeBitmapHandle(bitmap);
    return status;
  }
  *out = bitmap;
  return VK_SUCCESS;
}

void FreeBitmapHandle(BITMAPHANDLE* bitmap) {
  if (!bitmap) return;
  V_FreeBitmap(bitmap);
  V_LocalFree(bitmap, VK_SRC);
}

}  // namespace pdfengine
