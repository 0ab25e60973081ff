// Collects the rows a plug-in hands back into a kernel bitmap, and/or passes
// them on to a caller's row callback.
#pragma once

#include <cstdint>
#include <vector>

#include "vkfil.h"

namespace vkfil {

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
