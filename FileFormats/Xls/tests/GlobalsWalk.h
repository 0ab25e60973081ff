// Walks a workbook globals substream record by record and hands each record
// to its reader, in the two passes the readers expect (counts and the
// records read whole first, then the entries). Shared by the globals test
// and its fuzz target; the workbook loader proper comes with sheet loading.
#ifndef VK_XLS_TESTS_GLOBALS_WALK_H
#define VK_XLS_TESTS_GLOBALS_WALK_H

#include <climits>

#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "WorkbookTableStyles.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace globals_walk {

inline int ReadHeader(VKRHANDLE stream, BiffHeader* h) {
  uint8_t b[4];
  if (V_RedirectedRead(stream, b, 4) != 4) return VK_ERR_FILE_READ;
  h->type = static_cast<uint16_t>(b[0] | b[1] << 8);
  h->length = static_cast<uint16_t>(b[2] | b[3] << 8);
  return VK_SUCCESS;
}

// Where the walk finds record headers: the stream itself, or the stream's
// bytes in memory (then the stream is only sought to the records a reader
// takes: the walk passes thousands of records no reader wants).
struct WalkSource {
  VKRHANDLE stream = 0;
  const uint8_t* bytes = nullptr;  // the stream from offset 0, when in memory
  int64_t length = 0;
};

// The header at offset at; in memory, and the stream stands at the record's
// data when a reader takes it. On the stream, the stream stands there already.
inline int HeaderAt(const WalkSource& source, int64_t at, BiffHeader* h) {
  if (!source.bytes) return ReadHeader(source.stream, h);
  if (at < 0 || at > source.length - 4) return VK_ERR_FILE_READ;
  const uint8_t* b = source.bytes + at;
  h->type = static_cast<uint16_t>(b[0] | b[1] << 8);
  h->length = static_cast<uint16_t>(b[2] | b[3] << 8);
  return VK_SUCCESS;
}

// Before a reader takes the record whose data starts at data.
inline int ToData(const WalkSource& source, int64_t data) {
  if (!source.bytes) return VK_SUCCESS;
  return V_RedirectedSeek(source.stream, data, VK_SEEK_SET) == data ? VK_SUCCESS : VK_ERR_FILE_SEEK;
}

// After the record: the stream moves on to the next header when it is read
// from the stream.
inline int ToNext(const WalkSource& source, int64_t next) {
  if (source.bytes) return VK_SUCCESS;
  return V_RedirectedSeek(source.stream, next, VK_SEEK_SET) == next ? VK_SUCCESS : VK_ERR_FILE_SEEK;
}

// The workbook's stream stands at the globals BOF (offset 0 of bytes when
// they are given); globals and shared strings are created here and owned by
// the workbook afterwards.
inline int WalkGlobals(XlsWorkbook* wb, const uint8_t* bytes = nullptr, int64_t length = 0) {
  const VKRHANDLE s = wb->stream;
  BiffHeader h;
  int status = ReadHeader(s, &h);
  if (status != VK_SUCCESS) return status;
  if (h.type != 0x0809 || h.length < 4) return VK_ERR_FORMAT;
  uint8_t bof[16] = {};
  const int32_t n = h.length < 16 ? h.length : 16;
  if (V_RedirectedRead(s, bof, n) != n) return VK_ERR_FILE_READ;
  if (V_RedirectedSeek(s, h.length - n, VK_SEEK_CUR) < 0) return VK_ERR_FILE_SEEK;
  const uint16_t version = static_cast<uint16_t>(bof[0] | bof[1] << 8);
  wb->biff5 = version <= 0x05FF ? 1 : 0;
  wb->globals = new XlsGlobals();
  wb->globals->Init(wb->biff5);
  const int64_t start = V_RedirectedSeek(s, 0, VK_SEEK_CUR);
  if (start < 0) return VK_ERR_FILE_SEEK;
  const WalkSource source{s, bytes, length};
  int32_t counts[5] = {};  // sheets, names, fonts, books, xfs
  // Each record ends with a seek to the next: the position is known without
  // asking the stream (every call goes through the redirection).
  int64_t at = start;
  for (;;) {
    status = HeaderAt(source, at, &h);
    if (status != VK_SUCCESS) return status;
    const int64_t data = at + 4, next = data + h.length;
    at = next;
    if (h.type == 0x000A) break;
    switch (h.type) {
      case 0x0085: ++counts[0]; break;
      case 0x0018: ++counts[1]; break;
      case 0x0031: ++counts[2]; break;
      case 0x01AE: ++counts[3]; break;
      case 0x00E0: ++counts[4]; break;
      case 0x0092:
        status = ToData(source, data);
        if (status == VK_SUCCESS) status = wb->globals->ReadPalette(s, h);
        break;
      case 0x0896:
        status = ToData(source, data);
        if (status == VK_SUCCESS) status = XlsReadThemeRecord(wb->globals, s, h);
        break;
      case 0x00EB:
        status = ToData(source, data);
        if (status != VK_SUCCESS) break;
        if (wb->drawingGroup) {
          wb->drawingGroup->Free();
          delete wb->drawingGroup;
        }
        wb->drawingGroup = new XlsDrawingGroup();
        status = wb->drawingGroup->Read(s, h);
        break;
      case 0x00FC:
        status = ToData(source, data);
        if (status != VK_SUCCESS) break;
        if (!wb->sharedStrings) wb->sharedStrings = new XlsSharedStrings();
        status = wb->sharedStrings->Read(s, h);
        break;
      default: break;
    }
    if (status != VK_SUCCESS) return status;
    status = ToNext(source, next);
    if (status != VK_SUCCESS) return status;
  }
  status = wb->globals->CreateArrays(wb, counts[0], counts[1], counts[2], counts[3], counts[4]);
  if (status != VK_SUCCESS) return status;
  if (V_RedirectedSeek(s, start, VK_SEEK_SET) != start) return VK_ERR_FILE_SEEK;
  int32_t index[5] = {-1, -1, -1, -1, -1};
  at = start;
  for (;;) {
    status = HeaderAt(source, at, &h);
    if (status != VK_SUCCESS) return status;
    const int64_t data = at + 4, next = data + h.length;
    at = next;
    if (h.type == 0x000A) break;
    // The readers of this pass; a record of another type is passed by.
    int32_t* slot = nullptr;
    int32_t count = 0;
    bool take = true;
    switch (h.type) {
      case 0x0085: slot = &index[0]; count = counts[0]; break;
      case 0x0018: slot = &index[1]; count = counts[1]; break;
      case 0x0031: slot = &index[2]; count = counts[2]; break;
      case 0x01AE: slot = &index[3]; count = counts[3]; break;
      case 0x00E0: slot = &index[4]; count = counts[4]; break;
      case 0x041E: case 0x0017: case 0x088E: case 0x0022: break;
      default: take = false; break;
    }
    if (slot && ++*slot >= count) take = false;
    if (take) status = ToData(source, data);
    if (take && status == VK_SUCCESS) status = XlsReadGlobalsEntry(wb, s, h, index);
    if (status != VK_SUCCESS) return status;
    status = ToNext(source, next);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// The same over the workbook stream copy in memory (mapped when it can be):
// the kernel's files are unbuffered, and a globals substream is thousands of
// small records.
inline int WalkGlobalsInMemory(XlsWorkbook* wb) {
  XlsStreamView view;
  int status = XlsCFile_ViewStream(wb, wb->cfile.workbookStream, &view);
  if (status != VK_SUCCESS) return status;
  char name[64] = {};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  status = V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, view.bytes, view.length,
                                   view.length);
  if (status == VK_SUCCESS) {
    const VKRHANDLE memory = V_RedirectedOpenA(name, 0, 0);
    const VKRHANDLE kept = wb->stream;
    wb->stream = memory;
    status = memory == VK_INVALID_RHANDLE ? VK_ERR_FILE_READ : WalkGlobals(wb, view.bytes, view.length);
    wb->stream = kept;
    if (memory != VK_INVALID_RHANDLE) V_RedirectedClose(memory);
    V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  }
  XlsCFile_ReleaseView(&view);
  return status;
}

inline void FreeGlobals(XlsWorkbook* wb) {
  if (wb->globals) {
    wb->globals->Free();
    delete wb->globals;
    wb->globals = nullptr;
  }
  if (wb->drawingGroup) {
    wb->drawingGroup->Free();
    delete wb->drawingGroup;
    wb->drawingGroup = nullptr;
  }
  if (wb->sharedStrings) {
    wb->sharedStrings->Free();
    delete wb->sharedStrings;
    wb->sharedStrings = nullptr;
  }
}

// A fixture workbook read through the compound-file copy and walked; for
// the tests (the redirection lives as long as the object).
class LoadedWorkbook {
public:
  // inMemory: walked over the stream copy's in-memory view, as the
  // benchmark reads it.
  explicit LoadedWorkbook(const char* path, bool inMemory = false) {
    handle_ = V_RedirectedOpenA(path, 0, 0);
    io_.Start();
    wb.input = handle_;
    wb.redirect = &io_;
    status = XlsCFile_Open(&wb);
    if (status != VK_SUCCESS) return;
    wb.stream = wb.cfile.workbookStream.handle;
    V_RedirectedSeek(wb.stream, wb.cfile.workbookStream.base, VK_SEEK_SET);
    status = inMemory ? WalkGlobalsInMemory(&wb) : WalkGlobals(&wb);
  }
  ~LoadedWorkbook() {
    FreeGlobals(&wb);
    XlsCFile_Close(&wb);
    if (handle_ != VK_INVALID_RHANDLE) V_RedirectedClose(handle_);
  }
  LoadedWorkbook(const LoadedWorkbook&) = delete;
  LoadedWorkbook& operator=(const LoadedWorkbook&) = delete;
  XlsWorkbook wb;
  int status = 0;

private:
  VKRHANDLE handle_;
  MultiRedirectIO io_;
};

}  // namespace globals_walk

#endif
