/* TrueType font library of libvkdocwrt: open a font (installed, from a file or
 * from memory, one face of a collection), query it, cut it down to the glyphs
 * a document uses and write it back as a TrueType file or buffer. */
#ifndef VKDOCWRT_TTF_H
#define VKDOCWRT_TTF_H

#include <stddef.h>
#include <stdint.h>
#include "vkexport.h"

#ifndef VK_LOGFONT_DEFINED
#define VK_LOGFONT_DEFINED
/* Font request: 60 bytes; the face name is UTF-8. */
typedef struct LOGFONT {
  int32_t lfHeight;
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[32];
} LOGFONT;
#endif

#pragma pack(push, 1)
/* Caller-owned handle of an open font. */
typedef struct TtfFontHandle {
  uint32_t magic; /* 679 while it holds a font */
  void* object;
} TtfFontHandle;

typedef struct TtfFontInfo {
  int32_t size; /* 12 */
  int32_t isCollection;
  int32_t faceCount;
} TtfFontInfo;

typedef struct TtfFontMetrics {
  int32_t size; /* 73 */
  uint32_t unitsPerEm;
  uint32_t weightClass;
  uint8_t flags; /* bit 0: fixed pitch */
  float italicAngle;
  int32_t typoAscender;
  int32_t typoDescender;
  int32_t typoLineGap;
  int32_t stemV;
  int32_t stemH;
  int32_t avgCharWidth;
  int32_t advanceWidthMax;
  int32_t defaultWidth;
  int32_t xHeight;
  int32_t capHeight;
  int32_t underlinePosition;
  int32_t underlineThickness;
  int32_t strikeoutPosition;
  int32_t strikeoutSize;
} TtfFontMetrics;
#pragma pack(pop)

#define TTF_HANDLE_MAGIC 679
/* Source modes: 1 = an installed font chosen by a LOGFONT. */
#define TTF_SOURCE_DRAWING 1
#define TTF_SOURCE_PARSER (-1)
/* V_TtfGetFontSetting kinds. */
#define TTF_SETTING_FIXED_PITCH 0
#define TTF_SETTING_METRICS 1
#define TTF_SETTING_STYLE 2
/* A short OS/2 table: positive, and the load fails with it. */
#define TTF_STATUS_INVALID_DATA 13

VK_API(int32_t) V_TtfFontObjectCreate(TtfFontHandle* handle);
VK_API(int32_t) V_TtfFontObjectDestroy(TtfFontHandle* handle);
VK_API(int32_t) V_TtfFontLoad(TtfFontHandle* handle, const LOGFONT* request, int32_t sourceMode);
VK_API(int32_t) V_TtfFontLoadFromBuffer(TtfFontHandle* handle, const uint8_t* data, uint64_t length,
                                        int32_t faceIndex);
VK_API(int32_t) V_TtfReadfontdirectoryFromFile(TtfFontHandle* handle, const char* path, int32_t faceIndex);
VK_API(int32_t) V_TtfReadfontdirectoryFromBuffer(TtfFontHandle* handle, const uint8_t* data,
                                                 uint64_t length, int32_t faceIndex);
VK_API(int32_t) V_TtfFontLoadCmap(TtfFontHandle* handle);
/* 2: restricted, 1: preview and print, 0: installable. */
VK_API(int32_t) V_TtfFontEmbeddable2(TtfFontHandle* handle);
VK_API(int32_t) V_TtfFontEmbeddable(const LOGFONT* request, int32_t sourceMode);
VK_API(int32_t) V_TtfGetTableCount(const LOGFONT* request, int32_t sourceMode);
VK_API(int32_t) V_TtfFontSubset(TtfFontHandle* handle, const uint16_t* glyphs, uint16_t count);
VK_API(int32_t) V_TtfAddGlyph(TtfFontHandle* handle, uint32_t code, uint32_t glyph, const void* outline,
                              int32_t length);
VK_API(int32_t) V_TtfFontSave(TtfFontHandle* handle, const char* path);
/* *buffer is a kernel block (free with V_GlobalFree). */
VK_API(int32_t) V_TtfFontSaveToBuffer(TtfFontHandle* handle, void** buffer, int64_t* size);
VK_API(int32_t) V_TtfGetGlyphs(const wchar_t* text, uint16_t* glyphs, uint32_t* count,
                               const LOGFONT* request, int32_t enable);
VK_API(int32_t) V_TtfGetGlyphIndex(const wchar_t* text, uint16_t* glyphs, const LOGFONT* request,
                                   int32_t enable);
VK_API(int32_t) V_TtfGetFontInfo(const char* path, TtfFontInfo* info, int32_t size);
VK_API(int32_t) V_TtfGetFontSetting(TtfFontHandle* handle, int32_t kind, void* record, int32_t size);
/* *segments: count pairs {first, last}; free with V_LocalFree. */
VK_API(int32_t) V_TtfGetUnicodeSegments(const char* path, int32_t faceIndex, int32_t* count,
                                        uint32_t** segments);
/* *text: UTF-8, free with V_LocalFree; null when the font has no such name. */
VK_API(int32_t) V_TtfGetFontName(TtfFontHandle* handle, int32_t nameId, int32_t language, char** text);
VK_API(int32_t) V_TtfSetFontName(TtfFontHandle* handle, char* name, char* style);
VK_API(uint32_t) V_TtfGIDtoUnichar(TtfFontHandle* handle, uint32_t glyph);
VK_API(uint32_t) V_TtfUnicharToGID(TtfFontHandle* handle, uint32_t code);
VK_API(int32_t) V_TtfFontCacheCreate(void** cache);
VK_API(void) V_TtfFontCacheDestroy(void* cache);

#endif
