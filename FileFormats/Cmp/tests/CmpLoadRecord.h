// The load record the Cmp tests hand to fltLoadCMP: file, bitmap, row
// callback and its user data, a zeroed information record, status kept.
#ifndef VK_CMP_TESTS_LOAD_RECORD_H
#define VK_CMP_TESTS_LOAD_RECORD_H

#include <cstring>

#include "vkfil.h"

inline FilterLoadRecord CmpLoadRecord(const char* path, BITMAPHANDLE* bitmap, RowCallback callback, void* user,
                                      FilterFileInfo* info, FilterLoadOptions* options = nullptr) {
  FilterLoadRecord record;
  std::memset(&record, 0, sizeof record);
  record.FileName = path;
  record.Bitmap = bitmap;
  record.Callback = callback;
  record.UserData = user;
  record.FileInfo = info;
  record.LoadStatus = 1;
  record.Options = options;
  return record;
}

#endif
