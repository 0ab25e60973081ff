// Pictures embedded at an offset of a file the caller holds open (the
// intermediate document of recognised pages keeps its page images so).
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "BitmapBridge.h"
#include "HostError.h"
#include "ImageCodecs.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

using namespace vkfil;

namespace {

// The caller's descriptor is shared with its own handle: the position is
// the caller's business, it re-seeks afterwards.
int ReadAt(intptr_t fd, int64_t offset, std::vector<uint8_t>& out) {
  // Any position other than the one asked for counts as a failed seek, since the bytes would come
  // from the wrong place.
  if (V_OsSeek(fd, offset, VK_SEEK_SET) != offset) return VK_ERR_FILE_SEEK;
  size_t done = 0;
  while (done < out.size()) {
    // The read takes a 32-bit signed count, so large requests go in pieces of at most 2^30 bytes;
    // the 2^31 bytes V_LoadFileOffsetA allows need at least two.
    const size_t piece = std::min<size_t>(out.size() - done, 1 << 30);
    const int32_t got = V_OsRead(fd, out.data() + done, static_cast<int32_t>(piece));
    // Zero means the file ended before the buffer was full, which is an error here just as a
    // negative result is. A short positive read simply goes round again.
    if (got <= 0) return VK_ERR_FILE_READ;
    done += static_cast<size_t>(got);
  }
  return VK_SUCCESS;
}

}  // namespace

// The parameters are checked before any reading, and the bytes are decoded in memory before the
// caller's bitmap is touched, so a failure up to that point leaves the bitmap as it was.
// Exceptions end here as status codes.
VK_API(int) V_LoadFileOffsetA(intptr_t osHandle, int64_t offset, uint64_t byteCount, BITMAPHANDLE* bitmap,
                              uint32_t bitmapSize, int32_t bpp, int32_t order, uint32_t, void*, void*, void*, void*) {
  try {
    ClearHostError();
    if (!bitmap) return VK_ERR_INVALID_PARAMETER;
    if (bitmapSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_RECORD_SIZE;
    if (osHandle < 0) return HostError(VK_ERR_NOT_AVAILABLE, "no operating-system file behind the handle");
    if (offset < 0 || byteCount == 0 || byteCount > (uint64_t(1) << 31)) return VK_ERR_INVALID_PARAMETER;
    if (bpp != 0 && !IsSupportedDepth(bpp)) return VK_ERR_UNSUPPORTED_DEPTH;
    std::vector<uint8_t> bytes(static_cast<size_t>(byteCount));
    int st = ReadAt(osHandle, offset, bytes);
    if (st != VK_SUCCESS) return HostError(st, "cannot read %llu bytes at %lld", (unsigned long long)byteCount,
                                           (long long)offset);
    Picture pic;
    ImageDetails details;
    st = DecodeImageFile(bytes.data(), bytes.size(), 1, pic, details);
    if (st != VK_SUCCESS) return HostError(st, "damaged picture at offset %lld", (long long)offset);
    std::memset(bitmap, 0, sizeof *bitmap);
    // Any order value other than VK_ORDER_RGB is taken as BGR.
    return PictureToBitmap(std::move(pic), bitmap, bpp, order == VK_ORDER_RGB ? VK_ORDER_RGB : VK_ORDER_BGR, VK_VIEW_TOPLEFT);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// The picture is converted and encoded in memory first, so a failure there leaves the file
// unwritten. savedBytes is zeroed early and set only after the full write, so later errors report
// 0 bytes.
VK_API(int) V_SaveFileOffsetA(intptr_t osHandle, int64_t offset, uint64_t* savedBytes, BITMAPHANDLE* bitmap,
                              int32_t format, int32_t bpp, int32_t quality, uint32_t, void*, void*, void*) {
  try {
    ClearHostError();
    if (!bitmap || !savedBytes) return VK_ERR_INVALID_PARAMETER;
    *savedBytes = 0;
    if (osHandle < 0) return HostError(VK_ERR_NOT_AVAILABLE, "no operating-system file behind the handle");
    if (offset < 0) return VK_ERR_INVALID_PARAMETER;
    if (bpp != 0 && !IsSupportedDepth(bpp)) return VK_ERR_UNSUPPORTED_DEPTH;
    Picture pic;
    int st = BitmapToPicture(bitmap, pic);
    if (st != VK_SUCCESS) return st;
    if (bpp != 0 && bpp != pic.bpp) {
      // ConvertDepth refuses to write into its own source, hence the second picture, which then
      // replaces the first. A bpp of 0 keeps the bitmap's depth.
      Picture converted;
      st = ConvertDepth(pic, bpp, converted);
      if (st != VK_SUCCESS) return st;
      pic = std::move(converted);
    }
    std::vector<uint8_t> bytes;
    st = EncodeImage(pic, format, quality, bytes);
    if (st != VK_SUCCESS) return st;
    if (V_OsSeek(osHandle, offset, VK_SEEK_SET) != offset) return VK_ERR_FILE_SEEK;
    const int64_t put = V_OsWriteBig(osHandle, bytes.data(), static_cast<int64_t>(bytes.size()));
    // A short write may already have changed part of the file at offset; the caller learns of it
    // by the status alone.
    if (put != static_cast<int64_t>(bytes.size())) return HostError(VK_ERR_FILE_WRITE, "short write at %lld", (long long)offset);
    *savedBytes = bytes.size();
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
