// Outline extraction on the crack lattice: one pass over an area, line by
// line, tracing the unit edges between ink and background into closed loops
// that become chain-coded outlines. Pixel (x, y) covers [x, x+1] x [y, y+1];
// in line buffers 1 is white and 0 is ink. Outer loops run anticlockwise,
// holes clockwise.
#ifndef ENGINE_CRACK_SCAN_H
#define ENGINE_CRACK_SCAN_H

#include <stdint.h>

#include "ccstruct/crack_edge.h"
#include "ccstruct/geometry.h"

struct sdk_instance;
class BITMAP_IMAGE;
struct PIXEL_LINE;

// Loop classes.
constexpr int kCrackLoopOuter = 3;
constexpr int kCrackLoopLong = 4;
constexpr int kCrackLoopBroken = 5;
constexpr int kCrackLoopHole = 7;
constexpr int kCrackLoopTiny = 8;

// Whitens the pixels of the line (pixels left .. right-1 of line y) that lie
// outside the area's shape.
typedef int (*CRACK_LINE_CLIPPER)(const void* context, PIXEL_LINE* line, int32_t left, int32_t right, int32_t y);

// Scans x over box.left .. box.right-1 and y over rect.bottom .. rect.top-1
// of the image; outlines go to the instance's outline_sink.
int scan_area_cracks(sdk_instance* instance, BITMAP_IMAGE* image, BOX16 box, BOX16 rect, CRACK_LINE_CLIPPER clip,
                     const void* clip_context);
// The same scan in up to `bands` bands of rows on the thread pool, with the
// same outlines in the same order; band b clips through clip_contexts[b]
// (bands run at once, so each needs its own). One band, or an image not held
// in memory, is scanned here with clip_contexts[0].
int scan_area_cracks_banded(sdk_instance* instance, BITMAP_IMAGE* image, BOX16 box, BOX16 rect,
                            CRACK_LINE_CLIPPER clip, const void* const* clip_contexts, int32_t bands);

int scan_line_cracks(sdk_instance* instance, int32_t x, int32_t y, int32_t width, uint8_t upper_colour,
                     const uint8_t* line, CRACK_EDGE** pending);
// The same steps from a column-by-column walk of the line, without passing
// over runs: what the scan's run skipping must equal.
int scan_line_cracks_plain(sdk_instance* instance, int32_t x, int32_t y, int32_t width, uint8_t upper_colour,
                           const uint8_t* line, CRACK_EDGE** pending);
int new_horizontal_crack(sdk_instance* instance, int32_t x, int32_t y, int32_t sign, CRACK_EDGE* chain,
                         CRACK_EDGE** out);
int new_vertical_crack(sdk_instance* instance, int32_t x, int32_t y, int32_t sign, CRACK_EDGE* chain,
                       CRACK_EDGE** out);
int join_crack_chains(sdk_instance* instance, CRACK_EDGE* a, CRACK_EDGE* b);
int close_crack_loop(sdk_instance* instance, CRACK_EDGE* loop);
int classify_crack_loop(sdk_instance* instance, CRACK_EDGE* loop);
int32_t find_loop_start(CRACK_EDGE** loop, ICOORD* bottom_left, ICOORD* top_right);

// Steps of one scan come from slabs that the scan frees at its end.
struct CRACK_EDGE_ARENA {
  struct SLAB {
    SLAB* next;
    int32_t used;
    CRACK_EDGE edges[2048];
  };
  SLAB* slabs = nullptr;
  CRACK_EDGE* take();  // null when out of memory
  void release_all();
  ~CRACK_EDGE_ARENA() { release_all(); }
};

#endif
