#include "BufferedOutputFile.h"

void BufferedOutputFile_Init(BufferedOutputFile* file) {
  if (!file) return;
  file->handle = -1;
  file->open = 0;
  file->fill = 0;
  file->buffer = nullptr;
}
