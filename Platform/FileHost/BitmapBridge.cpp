/*
 * Converts between the host's Picture and the kernel's BITMAPHANDLE in both directions. Going out,
 * a picture is brought to the requested depth, colour order and row order first, and only then is
 * its pixel buffer given to the bitmap. Coming in, rows are either borrowed in place or copied one
 * by one into a top-down B,G,R picture. The alpha test and the transparent palette index are
 * settled after the pixels are in their final place.
 */
#include "BitmapBridge.h"

#include <algorithm>
#include <cstring>

#include "HostOptions.h"
#include "vkbitmap.h"
#include "vkbitmap_block.h"
#include "vkstatus.h"

namespace vkfil {

// Alpha that is all opaque, or all zero (32-bit storage filled without
// alpha), carries nothing worth saving.
static bool HasMeaningfulAlpha(const Picture& pic) {
  // Runs over 4-channel pixels only; other depths have no alpha channel to test.
  if (pic.bpp != 32 && pic.bpp != 64) return false;
  // At 64 bits sample is 2 and px 8, so alpha starts at byte 6 of each pixel; at 32 bits it is
  // byte 3.
  const int sample = pic.bpp / 32;  // bytes per channel
  const int px = 4 * sample;
  bool opaque = true, clear = true;
  for (int32_t y = 0; y < pic.height; ++y) {
    const uint8_t* row = pic.Row(y);
    for (int32_t x = 0; x < pic.width; ++x) {
      const uint8_t* a = row + static_cast<size_t>(x) * px + 3 * sample;
      // Both bytes of a 16-bit alpha must be 255; at 8 bits the two tests read the same byte.
      const bool full = a[0] == 255 && a[sample - 1] == 255;
      const bool none = a[0] == 0 && a[sample - 1] == 0;
      opaque = opaque && full;
      clear = clear && none;
      // One pixel of alpha 128 clears both flags at once, as does a mix of 0 and 255, so the scan
      // ends early.
      if (!opaque && !clear) return true;
    }
  }
  return false;
}

namespace bitmap_bridge {

// Bottom-up storage: the rows in reverse order, in place.
void FlipRows(Picture& pic) {
  const size_t stride = static_cast<size_t>(pic.stride);
  // Swaps whole strides, padding included. With 3 rows only 0 and 2 change places; the middle one
  // stays.
  for (int32_t top = 0, bottom = pic.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pic.Row(top), pic.Row(top) + stride, pic.Row(bottom));
}

}  // namespace bitmap_bridge

int PictureToBitmap(Picture&& source, BITMAPHANDLE* bitmap, int32_t bpp, int32_t order, int32_t view) {
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  Picture converted;
  // Without a depth change the swaps below work on the caller's own pixels, so source may be
  // altered even when the call fails.
  Picture* pic = &source;
  if (bpp != 0 && bpp != source.bpp) {
    int st = ConvertDepth(source, bpp, converted);
    if (st != VK_SUCCESS) return st;
    pic = &converted;
  }
  const bool rgb = order == VK_ORDER_RGB && pic->bpp >= 24;
  const bool bottomUp = view == VK_VIEW_BOTTOMLEFT;
  if (rgb) SwapRedBlue(*pic);
  if (bottomUp) bitmap_bridge::FlipRows(*pic);
  // The decoded pixels become the bitmap's: a page is not copied again.
  const bool take = !pic->pixels.empty();
  std::memset(bitmap, 0, sizeof *bitmap);
  // Below 24 bits the requested order is ignored and BGR recorded, matching the swap above, which
  // is skipped there too.
  const int32_t stored = pic->bpp >= 24 ? (order == VK_ORDER_RGB ? VK_ORDER_RGB : VK_ORDER_BGR) : VK_ORDER_BGR;
  const VK_RGBQUAD* palette = pic->bpp <= 8 ? pic->palette.data() : nullptr;
  const int32_t kept = bottomUp ? VK_VIEW_BOTTOMLEFT : VK_VIEW_TOPLEFT;
  int st = take ? V_CreateBitmapFromBlock(bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, pic->width, pic->height,
                                          pic->bpp, stored, palette, kept, pic->pixels.data())
                : V_CreateBitmap(bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, pic->width, pic->height,
                                 pic->bpp, stored, palette, kept, nullptr, 0);
  if (st != VK_SUCCESS) return st;
  // Released only after success: on failure the picture still owns the buffer and frees it.
  // Keeping it here would free the same memory twice.
  if (take) pic->pixels.Release();  // the bitmap frees it now
  // The kernel's own default for new bitmaps is not the host's.
  bitmap->XResolution = pic->xdpi > 0 ? pic->xdpi : kDefaultPictureDpi;
  bitmap->YResolution = pic->ydpi > 0 ? pic->ydpi : kDefaultPictureDpi;
  MarkTransparentIndex(*pic, bitmap);
  return VK_SUCCESS;
}

void MarkTransparentIndex(const Picture& pic, BITMAPHANDLE* bitmap) {
  if (pic.bpp > 8 || pic.transparentIndex < 0) return;
  bitmap->Flags |= VK_BMF_TRANSPARENT;
  // The high bit group marks the value as a palette index: index 5 is stored as 0x01000005, and
  // BitmapToPicture takes it back with & 0xFF.
  bitmap->TransparentColor = 0x01000000 | pic.transparentIndex;
}

int BitmapToPicture(BITMAPHANDLE* bitmap, Picture& pic, bool borrow) {
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  if (bitmap->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_RECORD_SIZE;
  if (!(bitmap->Flags & VK_BMF_ALLOCATED) || !bitmap->Data) return VK_ERR_NO_BITMAP_DATA;
  const int32_t view = bitmap->ViewPerspective;
  if (view != VK_VIEW_TOPLEFT && view != VK_VIEW_BOTTOMLEFT) {
    // Rare orientations: let the kernel turn the page upright first.
    BITMAPHANDLE upright;
    std::memset(&upright, 0, sizeof upright);
    int st = V_ChangeBitmapViewPerspective(&upright, bitmap, VK_BITMAPHANDLE_SIZE, VK_VIEW_TOPLEFT);
    if (st != VK_SUCCESS) return st;
    // borrow is left at false because upright is freed on the next line, and borrowed rows would
    // go with it.
    st = BitmapToPicture(&upright, pic);
    V_FreeBitmap(&upright);
    return st;
  }
  // 16-bit grey has no picture form of its own here, so it is widened to 48 bits.
  const bool gray16 = bitmap->BitsPerPixel == 16 && (bitmap->Flags & VK_BMF_GRAY16);
  const bool asStored = borrow && view == VK_VIEW_TOPLEFT && !gray16 && (bitmap->Flags & VK_BMF_CONVENTIONAL) &&
                        !(bitmap->Order == VK_ORDER_RGB && bitmap->BitsPerPixel >= 24) && bitmap->Width > 0 &&
                        bitmap->Height > 0 && IsSupportedDepth(bitmap->BitsPerPixel) &&
                        bitmap->BytesPerLine == Picture::StrideFor(bitmap->Width, bitmap->BitsPerPixel);
  if (asStored) {
    // Set around Allocate alone, so that the sizes are filled in while the pixels come from
    // Borrow.
    pic.headerOnly = true;
    int st = pic.Allocate(bitmap->Width, bitmap->Height, bitmap->BitsPerPixel);
    pic.headerOnly = false;
    if (st != VK_SUCCESS) return st == VK_ERR_BAD_POSITION ? VK_ERR_UNSUPPORTED_DEPTH : st;
    pic.pixels.Borrow(bitmap->Data, static_cast<size_t>(pic.stride) * static_cast<size_t>(pic.height));
  }
  int st = VK_SUCCESS;
  if (!asStored) {
    st = pic.Allocate(bitmap->Width, bitmap->Height, gray16 ? 48 : bitmap->BitsPerPixel);
    if (st != VK_SUCCESS) return st == VK_ERR_BAD_POSITION ? VK_ERR_UNSUPPORTED_DEPTH : st;
    // From here on each path must reach V_IntReleaseBitmap, which is why the row loop breaks on an
    // error and does not return.
    st = V_IntAccessBitmap(bitmap, 0);
    if (st != VK_SUCCESS) return st;
  }
  std::vector<uint8_t> row(asStored ? 0 : static_cast<size_t>(bitmap->BytesPerLine));
  for (int32_t y = 0; !asStored && y < pic.height && st == VK_SUCCESS; ++y) {
    // In a bottom-left bitmap of 10 rows, picture row 0 is stored row 9.
    const int32_t stored = view == VK_VIEW_BOTTOMLEFT ? pic.height - 1 - y : y;
    const int got = V_GetBitmapRow(bitmap, row.data(), stored, static_cast<uint32_t>(row.size()));
    if (got <= 0) {
      // Negative results are status codes and pass through; 0 carries no code, so it becomes a
      // read error.
      st = got < 0 ? got : VK_ERR_FILE_READ;
      break;
    }
    if (gray16) {
      // The same two bytes go to all three channels: pixel 1 fills out[6] to out[11] from row[2]
      // and row[3].
      uint8_t* out = pic.Row(y);
      for (int32_t x = 0; x < pic.width; ++x)
        for (int c = 0; c < 3; ++c) out[6 * x + 2 * c] = row[2 * x], out[6 * x + 2 * c + 1] = row[2 * x + 1];
    } else {
      std::memcpy(pic.Row(y), row.data(), static_cast<size_t>(pic.stride));
    }
  }
  if (!asStored) st = V_IntReleaseBitmap(bitmap, 1, st);
  if (st != VK_SUCCESS) return st;
  if (pic.bpp <= 8) {
    V_GetBitmapColors(bitmap, 0, 1 << pic.bpp, pic.palette.data());
    if ((bitmap->Flags & VK_BMF_TRANSPARENT) && (bitmap->TransparentColor & 0x01000000))
      pic.transparentIndex = bitmap->TransparentColor & 0xFF;
  }
  // Borrowed rows are not written here, since asStored excludes RGB order from 24 bits up. Widened
  // grey has equal channels and needs no swap.
  if (bitmap->Order == VK_ORDER_RGB && pic.bpp >= 24 && !gray16) SwapRedBlue(pic);
  pic.hasAlpha = HasMeaningfulAlpha(pic);
  pic.xdpi = bitmap->XResolution;
  pic.ydpi = bitmap->YResolution;
  return VK_SUCCESS;
}

}  // namespace vkfil
