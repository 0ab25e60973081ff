// Page clean-up before recognition: skew from projection profiles, specks,
// scanner borders and ruling lines, each measured on the page's ink.
#ifndef VKIMGCOR_PREPROCESS_H
#define VKIMGCOR_PREPROCESS_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "vkbitmap_handle.h"

namespace vkimgcor {

struct Rect;

namespace skew_edge_detail {

struct EdgePoint {
  int32_t x, y;
};

// Calls f(x) for each edge pixel of an ink-mask row (bytes 0 or 1, as
// BuildInkMask makes them), left to right: ink whose pixel below (the next
// row, none for the last) or, along, to its right is paper. Eight mask
// bytes at a time: most of a page is paper, and most of its ink has ink
// below it.
template <typename F>
void RowEdges(const uint8_t* row, const uint8_t* below, int32_t width, bool along, F f) {
  int32_t x = 0;
  for (; x + 9 <= width; x += 8) {
    uint64_t ink, next = 0;
    std::memcpy(&ink, row + x, 8);
    if (!ink) continue;
    if (along)
      std::memcpy(&next, row + x + 1, 8);
    else if (below)
      std::memcpy(&next, below + x, 8);
    // Byte k of the word is pixel x + k (little-endian); each byte holds
    // at most its lowest bit.
    for (uint64_t edge = ink & ~next; edge; edge &= edge - 1) f(x + (__builtin_ctzll(edge) >> 3));
  }
  for (; x < width; ++x) {
    if (!row[x]) continue;
    if (along ? x + 1 == width || !row[x + 1] : !(below && below[x])) f(x);
  }
}

// The lower edges of a readable page's ink, as RowEdges finds them in each
// row of its ink mask (BuildInkMask at InkThreshold), in row order.
std::vector<EdgePoint> LowerEdgePoints(const BITMAPHANDLE& bitmap);

// The skew search's score of one slope (the lines' tangent, within
// +-maxSlope): the sum of squares of the profile of the points projected
// along it, for points of a width x height page in row order.
double ProfileScore(const std::vector<EdgePoint>& points, int32_t width, int32_t height, double maxSlope,
                    double slope);
// The same scores of several slopes, counted up to eight in one pass as the
// skew search counts them.
std::vector<double> ProfileScores(const std::vector<EdgePoint>& points, int32_t width, int32_t height,
                                  double maxSlope, const std::vector<double>& slopes);

}  // namespace skew_edge_detail

// Clockwise skew of the text lines in hundredths of a degree, searched
// within +-maxAngle; confidence 0 (no lines) .. 100.
int DetectSkew(const BITMAPHANDLE& bitmap, int32_t maxAngle, int32_t* angle, int32_t* confidence);
// Clockwise turn (0, 90, 180, 270 degrees) that makes the text upright,
// from the direction of its lines and the side its ascenders stand on;
// confidence 0 .. 100; skew: the lines' clockwise skew in hundredths.
int DetectOrientation(const BITMAPHANDLE& bitmap, int32_t* angle, int32_t* confidence, int32_t* skew);
// Dark blocks holding light text (white on black headings, banners):
// dense ink at least a quarter inch tall and half an inch wide whose light
// holes include three or more of character size.
int FindInvertedRegions(const BITMAPHANDLE& bitmap, std::vector<Rect>& regions);
// Paints ink components no larger than maxSize x maxSize with the page's
// background; removed counts them.
int Despeckle(BITMAPHANDLE& bitmap, int32_t maxSize, int32_t* removed);
// Dark bands and blotches joined to the chosen edges.
int RemoveBorders(BITMAPHANDLE& bitmap, uint32_t edges, int32_t* removed);
// Long thin lines; strokes crossing a line are kept.
int RemoveLines(BITMAPHANDLE& bitmap, uint32_t directions, int32_t minLength, int32_t maxThickness,
                int32_t* removed);

}  // namespace vkimgcor

#endif
