// Collects the rows a plug-in hands back into a kernel bitmap, and/or passes
// them on to a caller's row callback.
#pragma once

#include <cstdint>
#include <vector>

#include "vkfil.h"

namespace vkfil {

// Takes a page's rows as the plug-in hands them over, in place of a kernel
// bitmap: a file written band by band holds a band, not the page.
class BandConsumer {
 public:
  virtual ~BandConsumer() = default;
  // count rows from row (top-down), (Width x BitsPerPixel + 7) / 8 bytes
  // each, laid out as page describes them.
  virtual int Rows(const BITMAPHANDLE& page, const uint8_t* rows, int32_t row, int32_t count) = 0;
};

// The kernel bitmap a page of source's kind is collected into: its size
// (height rows), depth, order, palette and resolution, in storage order
// view; the rows are left unset.
int CreatePageBitmap(BITMAPHANDLE* dest, const BITMAPHANDLE& source, int32_t view, int32_t height);

class RowSink {
 public:
  // dest: record to create and fill (null: forward only). view: storage
  // order of dest. forward/user/forwardInfo: caller's callback, or null.
  RowSink(BITMAPHANDLE* dest, int32_t view, RowCallback forward, void* user, FilterFileInfo* forwardInfo);
  ~RowSink();
  RowSink(const RowSink&) = delete;
  RowSink& operator=(const RowSink&) = delete;

  static int Callback(FilterFileInfo* info, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row,
                      int32_t count, void* user);
  // Template bitmap used when a plug-in passes none.
  void SetTemplate(const BITMAPHANDLE* t) { m_template = t; }
  // Rows go to bands instead of dest (which must then be null).
  void SetBands(BandConsumer* bands) { m_bands = bands; }
  // VK_SUCCESS when every row of the page arrived; the bitmap then belongs
  // to the caller. Otherwise the bitmap is freed.
  int Finish();
  int32_t RowsReceived() const { return m_received; }
  uint32_t FlagsSeen() const { return m_flagsSeen; }

 private:
  int Accept(FilterFileInfo* info, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row, int32_t count);
  int CreateDestination(const BITMAPHANDLE& source);
  bool CanKeep(const BITMAPHANDLE* bitmap, const uint8_t* rows, int32_t row, int32_t count) const;
  int CopyKeptRows();
  void TakeStorage(BITMAPHANDLE* bitmap);

  BITMAPHANDLE* m_dest;
  int32_t m_view;
  RowCallback m_forward;
  void* m_user;
  FilterFileInfo* m_forwardInfo;
  const BITMAPHANDLE* m_template = nullptr;
  BandConsumer* m_bands = nullptr;
  bool m_created = false;
  bool m_finished = false;
  int32_t m_height = 0;
  int32_t m_received = 0;
  uint32_t m_flagsSeen = 0;
  std::vector<uint8_t> m_seen;
  // Rows [0, m_kept) were left in the plug-in's handed-over page (m_keptFrom)
  // instead of being copied.
  BITMAPHANDLE* m_keptFrom = nullptr;
  const uint8_t* m_keptData = nullptr;
  int32_t m_kept = 0;
};

// Hands an allocated bitmap's rows, top-down, to callback (flags 7/3/11/15).
int SendBitmapRows(BITMAPHANDLE* bitmap, FilterFileInfo* info, RowCallback callback, void* user);

}  // namespace vkfil
