// The records of one fltInfo call of the DOC plug-in over a redirected file
// (page 1 asked for), shared by the plug-in's fuzz targets; the file is
// closed with it, or earlier by CloseFile.
#ifndef VK_FUZZ_DOC_INFO_CALL_H
#define VK_FUZZ_DOC_INFO_CALL_H

#include "vkfil.h"
#include "vkkrn_io.h"

struct DocInfoCall {
  explicit DocInfoCall(const char* name) : file(V_RedirectedOpenA(name, 0x8000, 256)) {
    info.uStructSize = VK_FILEINFO_SIZE;
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    record.FileName = name;
    record.File = file;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
  }
  ~DocInfoCall() { CloseFile(); }
  DocInfoCall(const DocInfoCall&) = delete;
  DocInfoCall& operator=(const DocInfoCall&) = delete;

  void CloseFile() {
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
    file = VK_INVALID_RHANDLE;
  }

  FilterDataSlot slot{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterInfoRecord record{};
  VKRHANDLE file;
};

#endif
