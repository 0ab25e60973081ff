// Installed font faces that cover a character, over a process-wide cache of
// what each font file holds (faces, character ranges), and a font mapper
// that proposes an installed family for a missing one.
#ifndef VK_COMMON_COMPATIBLEFONTS_H
#define VK_COMMON_COMPATIBLEFONTS_H

#include <cstdint>

#include "VArray.h"
#include "vkdocwrt_ttf.h"

// Caller's callback: (user data, null, font file path, face index); 1 goes on,
// anything else stops the enumeration and becomes its result.
typedef int (*CompatibleFontCallback)(void* user, void* reserved, const char* path, int face);
typedef int (*FontFaceCallback)(void* context, const char* path, int face);
typedef int (*FontFileCallback)(void* state, const char* path);

struct FaceRanges {
  int32_t rangeCount;  // 0 not loaded, -1 none or failed
  uint32_t* ranges;    // rangeCount pairs {first, last}, ascending
};

struct FontFileEntry {
  char* path;
  int32_t isCollection;
  int32_t faceCount;
  FaceRanges* faces;
};

struct FontDataCache {
  VArray<FontFileEntry> entries;  // sorted by path (strcmp), each path once
};

int EnumCompatibleFonts(void* engine, int code, int bold, int italic, int fifth, CompatibleFontCallback callback,
                        void* user);
int EnumFontFileData(FontDataCache* cache, int flags, int code, FontFaceCallback callback, void* context);
// Calls the per-file callback once per installed font file (fontconfig).
int EnumInstalledFonts(int flags, void* reserved, FontFileCallback callback, void* context);
int EnumFontFileData_OnFile(void* state, const char* path);
int EnumCompatibleFonts_OnFace(void* context, const char* path, int face);

FontFileEntry* FontDataCache_Find(FontDataCache* cache, const char* path);
FontFileEntry* FontDataCache_GetEntry(FontDataCache* cache, const char* path);
int FontDataCache_GetFontInfo(FontDataCache* cache, const char* path, TtfFontInfo* info, int size);
int FontDataCache_FaceCovers(FontDataCache* cache, const char* path, int face, uint32_t code);
void FontDataCache_Cleanup(FontDataCache* cache);
// The process-wide cache, null before the first enumeration.
FontDataCache* FontDataCache_Current();

int FontFileEntry_LoadRanges(FontFileEntry* entry, int face);
int FontFileEntry_Init(FontFileEntry* entry, const char* path, int isCollection, int faceCount);
void FontFileEntry_Free(FontFileEntry* entry);
void FontFileList_Free(VArray<FontFileEntry>* list);
int OwnedString_Assign(char** record, const char* text);

int FontMapperCreate(void** mapper);
// UTF-8 family of the installed face that best stands in for family.
int FontMapperGetSubstitute(void* mapper, const char* family, char* out, int size);
void FontMapperDestroy(void* mapper);

// Character ranges of cmap subtables in big-endian data; 1, or 0 when a
// check fails. *ranges: pairs {first, last}, free with V_LocalFree.
int FontUtils_ReadCmapGroups(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t** ranges,
                             uint32_t* count);
int FontUtils_ReadCmapGroupsChecked(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t** ranges,
                                    uint32_t* count);
int FontUtils_ReadCmapRanges(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t** ranges,
                             uint32_t* count);
int FontUtils_RangesContain(uint32_t code, const uint32_t* ranges, uint32_t count);

#endif
