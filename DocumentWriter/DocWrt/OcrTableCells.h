// Cells of ruled tables found in the page image, for tables the recogniser
// left without cells.
#ifndef VK_DOCWRT_OCRTABLECELLS_H
#define VK_DOCWRT_OCRTABLECELLS_H

#include <vector>

#include "vkdocwrt.h"

// For each table rectangle (image pixels) the cell rectangles between its
// horizontal and vertical ruling lines, row by row; none for a table without
// at least two of each. Answers a kernel failure code or 1.
int OcrDetectTableCells(BITMAPHANDLE* image, const std::vector<VK_RECT>& tables,
                        std::vector<std::vector<VK_RECT>>* cells);

#endif
