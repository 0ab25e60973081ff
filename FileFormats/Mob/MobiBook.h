// The MOBI plug-in's cache block and the steps that turn a book into one
// HTML document for the file host.
#ifndef VK_MOB_MOBIBOOK_H
#define VK_MOB_MOBIBOOK_H

#include <cstdint>

#include "HtmlLayout.h"
#include "MobiReader.h"

struct MobiImageList {
  uint8_t** data = nullptr;
  int32_t* sizes = nullptr;
  int32_t* records = nullptr;  // record index of each image
  int32_t count = 0;
};

struct MobiBlock {
  char tag[4] = {'B', 'O', 'M', 0};
  MobiReader reader;
  int32_t storageMode = 1;  // 1 folder, 0 memory
  HtmlLayout layout{};
  MobiImageList* images = nullptr;
  char htmlFile[260] = {0};
  char (*imageFiles)[260] = nullptr;  // one per image, empty for none
  int32_t width = 0;
  int32_t height = 0;
  int32_t resolution = 0;
};

int Mobi_BuildBook(VKRHANDLE file, MobiBlock* block, bool forInfo);
int Mobi_LoadImages(VKRHANDLE file, MobiReader* reader, MobiBlock* block);
int Mobi_AddCharsetMeta(MobiReader* reader);
// Folder mode: images to temporary files, references to their names.
int Mobi_WriteImageFiles(MobiBlock* block);
int Mobi_PointToImageFiles(GrowBuffer* text, const MobiImageList* images, int32_t firstImageIndex,
                           char (*names)[260]);
// Memory mode: references become data: URIs.
int Mobi_EmbedImages(GrowBuffer* text, const MobiImageList* images, int32_t firstImageIndex);
void Mobi_DeleteFiles(MobiBlock* block);
int Mobi_FreeBlock(MobiBlock* block);
MobiBlock* Mobi_NewBlock();

#endif
