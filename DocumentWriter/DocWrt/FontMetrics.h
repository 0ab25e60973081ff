// Advance widths of the faces handed to writers of user-defined formats: a
// table per face and style, built through a temporary file.
#ifndef VK_DOCWRT_FONTMETRICS_H
#define VK_DOCWRT_FONTMETRICS_H

#include <cstddef>
#include <cstdint>

constexpr size_t kFontMetricsNameBytes = 64;
constexpr size_t kFontMetricsWidthBytes = 512;  // 256 u16 widths, thousandths of the em

// Measures each face in four styles and writes the table to a temporary
// file in directory (empty or null: the kernel's temporary folder) whose path
// goes to pathOut (capacity bytes, at least VK_MAX_PATH). enable 0 does nothing
// and answers 0.
int DocWriter_BuildFontMetrics(const char* const* faceNames, int count, const char* directory, char* pathOut,
                               size_t capacity, int enable);
// Reads the table back into one kernel global block (free with V_GlobalFree)
// and deletes the file; null on failure.
void* DocWriter_LoadFontMetrics(const char* path);
// Entry count of a loaded table.
uint32_t DocWriter_FontMetricsCount(const void* block);

#endif
