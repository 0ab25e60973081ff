// A book of any bytes, in memory mode: unpacked, its container and package
// read and its first chapter made self-contained; every step answers a
// status and nothing reaches the disk.
#include <cstddef>
#include <cstdint>

#include "EpubBook.h"
#include "RedirectedInput.h"
#include "vkkrn_io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  V_SetTempFileMode(3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8 << 20)) return 0;
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    EpubPackage package;
    package.storageMode = 0;
    EpubBook book;
    if (EpubZip_Unpack(name, &package) == 1 && Epub_ReadContainer(name, &package, &book.packagePath) == 1 &&
        Epub_ReadPackage(name, &package, &book) == 1) {
      book.currentPosition = 1;
      GrowBuffer html;
      int32_t position = 0;
      Epub_LoadChapter(&html, &package, &book, &position, nullptr);
    }
    Epub_FreePackage(&package);
    Epub_FreeBook(&book);
  });
  return 0;
}
