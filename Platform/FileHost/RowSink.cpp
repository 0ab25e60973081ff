/*
 * Receives a page's rows from a plug-in through Callback and turns them into a kernel bitmap,
 * bands for a consumer, or calls to the caller's own callback. Accept chooses the way for each
 * call: to the band consumer when one is set, left in the plug-in's page while CanKeep holds, or
 * copied into a destination. Kept rows end in TakeStorage when the page is complete, or in
 * CopyKeptRows when a call breaks the pattern. Finish must follow the last row, because the
 * destructor frees a created bitmap that was not finished. SendBitmapRows goes the other way, from
 * a bitmap to a callback.
 */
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

// user must be the RowSink itself. Exceptions, such as a failed allocation of the row marks,
// become a status here instead of passing through the plug-in that called.
int RowSink::Callback(FilterFileInfo* info, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row,
                      int32_t count, void* user) {
  if (!user) return VK_ERR_INVALID_PARAMETER;
  try {
    return static_cast<RowSink*>(user)->Accept(info, bitmap, rows, flags, row, count);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int CreatePageBitmap(BITMAPHANDLE* dest, const BITMAPHANDLE& source, int32_t view, int32_t height) {
  std::memset(dest, 0, sizeof *dest);
  dest->XResolution = source.XResolution;
  dest->YResolution = source.YResolution;
  const VK_RGBQUAD* palette = source.BitsPerPixel <= 8 ? source.Palette : nullptr;
  int st = V_CreateBitmap(dest, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL | VK_MEMORY_UNINITIALIZED, source.Width,
                          height, source.BitsPerPixel, source.Order, palette, view, nullptr, 0);
  if (st != VK_SUCCESS) return st;
  // A positive source resolution is put back after the create call; otherwise what the record then
  // holds stays.
  dest->XResolution = source.XResolution > 0 ? source.XResolution : dest->XResolution;
  dest->YResolution = source.YResolution > 0 ? source.YResolution : dest->YResolution;
  return VK_SUCCESS;
}

int RowSink::CreateDestination(const BITMAPHANDLE& source) {
  // Every row must arrive before Finish hands the page out (a short page
  // is freed), so the rows need no zeroing pass first.
  int st = CreatePageBitmap(m_dest, source, m_view, source.Height);
  if (st != VK_SUCCESS) return st;
  // Set only after success, so neither the destructor nor Finish frees a bitmap that was never
  // made.
  m_created = true;
  m_height = source.Height;
  m_seen.assign(static_cast<size_t>(source.Height), 0);
  return VK_SUCCESS;
}

// A page handed over whole, top-down, straight from its conventional storage
// can become the destination itself: the rows stay where they are.
bool RowSink::CanKeep(const BITMAPHANDLE* bitmap, const uint8_t* rows, int32_t row, int32_t count) const {
  // Rows must come singly and in order from 0, so m_kept is both the count and the next row
  // expected.
  if (!bitmap || m_created || m_view != VK_VIEW_TOPLEFT || count != 1 || row != m_kept) return false;
  if (m_keptFrom && (m_keptFrom != bitmap || m_keptData != bitmap->Data)) return false;
  const uint32_t owned = VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL | VK_BMF_ROWS_HANDOVER;
  // Flags are compared for equality: one additional flag sends the page to copying.
  if (bitmap->uStructSize != VK_BITMAPHANDLE_SIZE || bitmap->Flags != owned) return false;
  if (bitmap->MemoryKind != VK_MEMORY_CONVENTIONAL || bitmap->Region || bitmap->Palette) return false;
  if (bitmap->ViewPerspective != VK_VIEW_TOPLEFT || bitmap->BitsPerPixel < 16 || !bitmap->Data) return false;
  if (bitmap->Order != VK_ORDER_RGB && bitmap->Order != VK_ORDER_BGR) return false;
  if (bitmap->XResolution <= 0 || bitmap->YResolution <= 0) return false;
  const int64_t stride = bitmap->BytesPerLine;
  const int64_t packed = (static_cast<int64_t>(bitmap->Width) * bitmap->BitsPerPixel + 7) / 8;
  // Three 24-bit pixels pack into 9 bytes, so a stride of 12 passes, and DataSize must cover
  // Height such lines.
  if (stride < packed || bitmap->DataSize < stride * bitmap->Height) return false;
  return rows == bitmap->Data + stride * row;
}

// Copies the rows left in the plug-in's page into a destination of our own.
int RowSink::CopyKeptRows() {
  const BITMAPHANDLE& source = *m_keptFrom;
  if (source.Data != m_keptData) return HostError(VK_ERR_BAD_POSITION, "plug-in replaced a page it handed over");
  int st = CreateDestination(source);
  if (st != VK_SUCCESS) return st;
  const uint32_t packed = static_cast<uint32_t>((static_cast<int64_t>(source.Width) * source.BitsPerPixel + 7) / 8);
  // Kept rows go in unflipped, as CanKeep demands a top-left view. They were counted in m_received
  // on arrival, so only their marks are set.
  for (int32_t i = 0; i < m_kept; ++i) {
    const int put = V_PutBitmapRow(m_dest, source.Data + static_cast<int64_t>(source.BytesPerLine) * i, i, packed);
    if (put <= 0) return put < 0 ? put : VK_ERR_FILE_WRITE;
    m_seen[i] = 1;
  }
  m_kept = 0;
  m_keptFrom = nullptr;
  return VK_SUCCESS;
}

// Moves the page's storage into the destination; the plug-in's handle is
// left without pixels, so its own free releases nothing.
void RowSink::TakeStorage(BITMAPHANDLE* bitmap) {
  // The record is copied before the plug-in's is emptied, as Data is taken from it; the
  // destination's flags then lose VK_BMF_ROWS_HANDOVER.
  std::memcpy(m_dest, bitmap, sizeof *m_dest);
  m_dest->Flags = VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
  m_dest->AccessCount = 0;
  m_dest->TransparentColor = 0;
  m_dest->uReserved0 = 0;
  std::memset(m_dest->uReserved1, 0, sizeof m_dest->uReserved1);
  std::memset(m_dest->Reserved, 0, sizeof m_dest->Reserved);
  bitmap->Data = nullptr;
  bitmap->DataSize = 0;
  bitmap->Flags = 0;
  m_created = true;
  m_height = m_dest->Height;
  m_received = m_height;
  // Every row is marked, so one sent again is not counted twice.
  m_seen.assign(static_cast<size_t>(m_height), 1);
  m_kept = 0;
  m_keptFrom = nullptr;
}

int RowSink::Accept(FilterFileInfo* info, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row,
                    int32_t count) {
  const BITMAPHANDLE* source = bitmap ? bitmap : m_template;
  if (!rows || !source || count < 1 || row < 0) return VK_ERR_INVALID_PARAMETER;
  if (source->Width <= 0 || source->Height <= 0) return VK_ERR_INVALID_PARAMETER;
  // Written as a subtraction so that row + count cannot overflow: of 100 rows, a band of 8 may
  // start at 92 but not at 93.
  if (row > source->Height - count) return VK_ERR_BAD_POSITION;
  m_flagsSeen |= flags;
  if (m_bands) {
    int st = m_bands->Rows(*source, rows, row, count);
    m_received += count;
    if (st == VK_SUCCESS && m_forward)
      st = m_forward(m_forwardInfo ? m_forwardInfo : info, bitmap, rows, flags, row, count, m_user);
    return st;
  }
  if (m_dest && CanKeep(bitmap, rows, row, count)) {
    m_keptFrom = bitmap;
    m_keptData = bitmap->Data;
    ++m_kept;
    ++m_received;
    int st = VK_SUCCESS;
    if (m_forward) st = m_forward(m_forwardInfo ? m_forwardInfo : info, bitmap, rows, flags, row, count, m_user);
    // Taken only once every row is in and the caller's callback is done
    // with the plug-in's handle, whatever it answered (as the rows copied
    // before it were).
    if (m_kept == bitmap->Height) TakeStorage(bitmap);
    return st;
  }
  if (m_dest && m_kept > 0) {
    int st = CopyKeptRows();
    if (st != VK_SUCCESS) return st;
  }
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
      // Page rows count from the top; in a bottom-left destination of 100 rows, row 0 is stored at
      // 99.
      const int32_t stored = m_view == VK_VIEW_BOTTOMLEFT ? m_height - 1 - index : index;
      const uint8_t* from = rows + static_cast<size_t>(i) * packed;
      // A row sent again from the storage the sink already took is in place.
      if (from != m_dest->Data + static_cast<int64_t>(m_dest->BytesPerLine) * stored) {
        const int put = V_PutBitmapRow(m_dest, from, stored, packed);
        if (put <= 0) return put < 0 ? put : VK_ERR_FILE_WRITE;
      }
      // Marks go by page row: a repeated row overwrites its pixels but counts once, so repeats
      // cannot hide a missing row from Finish.
      if (!m_seen[index]) m_seen[index] = 1, ++m_received;
    }
  } else {
    // With no destination there are no marks, so repeated rows count again.
    m_received += count;
  }
  if (m_forward) return m_forward(m_forwardInfo ? m_forwardInfo : info, bitmap, rows, flags, row, count, m_user);
  return VK_SUCCESS;
}

int RowSink::Finish() {
  // Band and forward-only pages have no bitmap to check for completeness; RowsReceived gives their
  // count.
  if (!m_dest) return VK_SUCCESS;
  if (!m_created || m_received != m_height) {
    if (m_created) V_FreeBitmap(m_dest);
    // Cleared so that the destructor does not free the bitmap a second time.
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
  // Allocated before access starts, so a throw here leaves no access to release.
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
    // Three rows get 7, 3 and 11; a single row is both first and last and gets 7 | 8 = 15.
    const uint32_t flags = (i == 0 ? 7u : 3u) | (i == h - 1 ? 8u : 0u);
    st = callback(info, bitmap, buffer.data(), flags, i, 1, user);
  }
  // Reached after a failed row or callback status too, which is passed on to the release.
  return V_IntReleaseBitmap(bitmap, 1, st);
}

}  // namespace vkfil
