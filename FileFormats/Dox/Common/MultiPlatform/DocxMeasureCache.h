// Widths of measured words, kept so that a word met again (in the same
// font) is not shaped again: pagination and every page render lay text out
// from its paragraph's start.
#ifndef DOCX_MEASURE_CACHE_H
#define DOCX_MEASURE_CACHE_H

#include <cstdint>

struct DocxDocument;
struct DocxLoadContext;
struct DocxMeasureCache;
struct DrawFontDesc;
struct DrawTextSize;
struct DrawTextMetrics;

// DrawObjs_MeasureText on the document's measure engine, through its cache:
// the same sizes, spans longer than the cache keeps measured directly.
int32_t DocxMeasure_Text(DocxDocument* d, const char* text, int32_t length, const DrawFontDesc* desc,
                         DrawTextSize* out);

// DrawObjs_GetTextMetrics on the measure engine, kept per font likewise.
int32_t DocxMeasure_Metrics(DocxDocument* d, const DrawFontDesc* desc, DrawTextMetrics* out);

// The breaking grid's excess of each ASCII character of desc at scale and
// perPixel (grid pixels a pixel) that earlier runs kept: known[c] 1 where
// excess[c] holds it, 0 elsewhere (everywhere without a cache).
void DocxMeasure_LoadAsciiExcess(DocxDocument* d, const DrawFontDesc* desc, double scale, double perPixel,
                                 uint8_t known[128], double excess[128]);
// Keeps one character's excess for the runs after.
void DocxMeasure_KeepAsciiExcess(DocxDocument* d, const DrawFontDesc* desc, double scale, double perPixel,
                                 unsigned char c, double excess);

// A render takes the cache pagination left in the context (none while
// another render holds it) and gives it back when done.
void DocxMeasure_TakeCache(DocxDocument* d, DocxLoadContext* context);
void DocxMeasure_GiveCache(DocxDocument* d, DocxLoadContext* context);

void DocxMeasure_FreeCache(DocxMeasureCache* cache);

// Entries held and lookups answered from the cache (tests).
int32_t DocxMeasure_CachedCount(const DocxMeasureCache* cache);
int64_t DocxMeasure_HitCount(const DocxMeasureCache* cache);

#endif
