// The XLS plug-in's own compound-file reader: header, DIFAT, FAT, mini FAT,
// directory and mini stream straight from the input handle; the workbook
// stream ("Workbook", else "Book") is copied into a temporary file that the
// record loops read through an ordinary redirected handle.
#ifndef VK_XLS_CFILE_H
#define VK_XLS_CFILE_H

#include <cstdint>

#include "vkkrn_io.h"

struct XlsWorkbook;

// A run of bytes inside the temporary file.
struct XlsStreamCopy {
  VKRHANDLE handle = 0;
  int64_t base = 0;      // offset of the run in the temporary file
  int64_t position = 0;  // read position within the run
  int64_t length = 0;
};

struct XlsDirRecord {
  uint8_t entry[128];
  int32_t number;
};

struct XlsCFileState {
  uint8_t header[512] = {};
  int32_t sectorSize = 0;
  int32_t miniSectorSize = 0;
  int32_t entriesPerSector = 0;
  int32_t fatSectorCount = 0;
  int32_t* fatSectors = nullptr;
  // FAT sectors read so far, one slot of entriesPerSector entries each
  // (filled on first use: each FAT sector is read once, not per entry).
  int32_t* fatCache = nullptr;
  uint8_t* fatCached = nullptr;
  int32_t* miniFat = nullptr;
  int32_t miniFatLength = 0;
  uint8_t* miniStream = nullptr;
  int64_t miniStreamLength = 0;
  XlsDirRecord* directory = nullptr;
  int32_t directoryCount = 0;
  int64_t fileSectors = 0;  // whole sectors after the header: bounds every chain
  VKRHANDLE tempHandle = 0;
  char tempPath[264] = {};
  XlsStreamCopy directoryCopy;
  XlsStreamCopy workbookStream;
};

// Reads the compound file of the workbook's input handle and leaves the
// workbook stream copy in workbook->cfile.workbookStream.
int XlsCFile_Open(XlsWorkbook* workbook);
// Frees the tables, closes and deletes the temporary file.
void XlsCFile_Close(XlsWorkbook* workbook);

// The bytes of a stream copy in memory, read-only: a mapped view of the
// temporary file when it is one of the kernel's OS files (no copy, no fresh
// pages), else read into a buffer. Released with XlsCFile_ReleaseView.
struct XlsStreamView {
  const uint8_t* bytes = nullptr;
  int64_t length = 0;
  void* mapping = nullptr;  // kernel file mapping, when mapped
  void* view = nullptr;     // its view (from the file's start)
  uint8_t* buffer = nullptr;  // the read copy otherwise (V_LocalFree)
};
int XlsCFile_ViewStream(XlsWorkbook* workbook, const XlsStreamCopy& copy, XlsStreamView* view);
void XlsCFile_ReleaseView(XlsStreamView* view);
// Gives the pages of a mapped view back (a later read maps them again from
// the file), so a load holds only the records it is reading; a read copy
// is kept as it is.
void XlsCFile_DropViewPages(const XlsStreamView* view);

// Internal steps, exposed for the tests.
int XlsCFile_ReadSector(XlsWorkbook* workbook, int32_t sector, uint8_t* buffer, int32_t n);
// *chain (V_LocalFree) receives *length sector numbers.
int XlsCFile_GetChain(XlsWorkbook* workbook, int32_t start, int32_t** chain, int32_t* length);
int XlsCFile_ExtractStream(XlsWorkbook* workbook, const char* name, XlsStreamCopy* record);

#endif
