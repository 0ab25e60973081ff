#include "RowSink.h"

#include <cstring>
#include <exception>

#include "HostError.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace vkfil {

RowSink::RowSink(BITMAPHANDLE* dest, int32_t view, RowCallback forward, void* user, FilterFileInfo* forwardInfo)
    : m_dest(dest), m_view(view), m_forward(forward), m_user(user), m_forwardInfo(forwardInfo) {}

RowSink::~RowSink() {
  if (m_created && !m_finished) V_FreeBitmap(m_dest);
}

int RowSink::Callback(FilterFileInfo* info, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row,
                      int32_t count, void* user) {
  if (!user) return VK_ERR_INVALID_PARAMETER;
  try {
    return static_cast<RowSink*>(user)->Accept(info, bitmap, rows, flags, row, count);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int RowSink::CreateDestination(const BITMAPHANDLE& source) {
  std::memset(m_dest, 0, sizeof *m_dest);
  m_dest->XResolution = source.XResolution;
  m_dest->YResolution = source.YResolution;
  const VK_RGBQUAD* palette = source.BitsPerPixel <= 8 ? source.Palette : nullptr;
  // Every row must arrive before Finish hands the page out (a short page
  // is freed), so the rows need no zeroing pass first.
  int st = V_CreateBitmap(m_dest, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL | VK_MEMORY_UNINITIALIZED, source.Width,
                          source.Height,
                          source.BitsPerPixel, source.Order, palette, m_view, nullptr, 0);
  if (st != VK_SUCCESS) return st;
  m_dest->XResolution = source.XResolution > 0 ? source.XResolution : m_dest->XResolution;
  m_dest->YResolution = source.YResolution > 0 ? source.YResolution : m_dest->YResolution;
  m_created = true;
  m_height = source.Height;
  m_seen.assign(static_cast<size_t>(source.Height), 0);
  return VK_SUCCESS;
}

int RowSink::Accept(FilterFileInfo* info, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row,
                    int32_t count) {
  const BITMAPHANDLE* source = bitmap ? bitmap : m_template;
  if (!rows || !source || count < 1 || row < 0) return VK_ERR_INVALID_PARAMETER;
  if (source->Width <= 0 || source->Height <= 0) return VK_ERR_INVALID_PARAMETER;
  if (row > source->Height - count) return VK_ERR_BAD_POSITION;
  m_flagsSeen |= flags;
  if (m_dest) {
    if (!m_created) {
      int st = CreateDestination(*source);
      if (st != VK_SUCCESS) return st;
    }
    if (source->Width != m_dest->Width || source->Height != m_height || source->BitsPerPixel != m_dest->BitsPerPixel)
      return HostError(VK_ERR_BAD_POSITION, "plug-in changed the page size between rows");
    // Bands are contiguous rows of (width x bpp + 7) / 8 bytes each.
    const uint32_t packed = static_cast<uint32_t>((static_cast<int64_t>(source->Width) * source->BitsPerPixel + 7) / 8);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t index = row + i;
      const int32_t stored = m_view == VK_VIEW_BOTTOMLEFT ? m_height - 1 - index : index;
      const int put = V_PutBitmapRow(m_dest, rows + static_cast<size_t>(i) * packed, stored, packed);
      if (put <= 0) return put < 0 ? put : VK_ERR_FILE_WRITE;
      if (!m_seen[index]) m_seen[index] = 1, ++m_received;
    }
  } else {
    m_received += count;
  }
  if (m_forward) return m_forward(m_forwardInfo ? m_forwardInfo : info, bitmap, rows, flags, row, count, m_user);
  return VK_SUCCESS;
}

int RowSink::Finish() {
  if (!m_dest) return VK_SUCCESS;
  if (!m_created || m_received != m_height) {
    if (m_created) V_FreeBitmap(m_dest);
    m_created = false;
    return HostError(VK_ERR_NO_OUTPUT, "the plug-in delivered %d of %d rows", m_received, m_height);
  }
  m_finished = true;
  return VK_SUCCESS;
}

int SendBitmapRows(BITMAPHANDLE* bitmap, FilterFileInfo* info, RowCallback callback, void* user) {
  if (!bitmap || !callback) return VK_ERR_INVALID_PARAMETER;
  if (!(bitmap->Flags & VK_BMF_ALLOCATED)) return VK_ERR_NO_BITMAP_DATA;
  if (bitmap->BytesPerLine <= 0) return VK_ERR_NO_MEMORY;
  std::vector<uint8_t> buffer(static_cast<size_t>(bitmap->BytesPerLine));
  int st = V_IntAccessBitmap(bitmap, 0);
  if (st != VK_SUCCESS) return st;
  const int32_t h = bitmap->Height;
  for (int32_t i = 0; i < h && st == VK_SUCCESS; ++i) {
    const int32_t stored = bitmap->ViewPerspective == VK_VIEW_BOTTOMLEFT ? h - 1 - i : i;
    const int r = V_GetBitmapRow(bitmap, buffer.data(), stored, static_cast<uint32_t>(buffer.size()));
    if (r <= 0) {
      st = r < 0 ? r : VK_ERR_FILE_READ;
      break;
    }
    const uint32_t flags = (i == 0 ? 7u : 3u) | (i == h - 1 ? 8u : 0u);
    st = callback(info, bitmap, buffer.data(), flags, i, 1, user);
  }
  return V_IntReleaseBitmap(bitmap, 1, st);
}

}  // namespace vkfil
