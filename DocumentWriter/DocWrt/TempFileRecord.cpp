/*
 * Closes a temporary file's handle with the call that fits its kind, then deletes the file by
 * path; the handle becomes -1, so a repeated call skips the close.
 */
#include "TempFileRecord.h"

#include "vkkrn.h"

void TempFile_CloseAndDelete(TempFileRecord* record) {
  if (!record) return;
  if (record->handle != -1) {
    switch (record->kind) {
      case kTempFileRedirected:
      case kTempFileRedirectedTemp:
      case kTempFileRedirectedTemp2:
        V_RedirectedClose(static_cast<VKRHANDLE>(record->handle));
        break;
      case kTempFileOs:
        V_OsClose(static_cast<intptr_t>(record->handle), 0);
        break;
      default:
        break;  // not a handle of ours to close
    }
    record->handle = -1;
  }
  if (record->path) V_DeleteTempFileA(record->path);
}
