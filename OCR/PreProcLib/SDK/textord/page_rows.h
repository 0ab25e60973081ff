// Row making for a page: rough rows, the page's skew gradient, the final
// rows of every block, and the page class that tells the caller not to make
// words (analysis done, speckled, joined, ruled, loop-rich or thick-stroked
// pages).
#ifndef ENGINE_PAGE_ROWS_H
#define ENGINE_PAGE_ROWS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

// Page classes of make_rows.
enum PAGE_CLASS : int32_t {
  kPageClassNone = 0,
  kPageClassAnalysed = 10,       // analysis done, or specks largely white
  kPageClassJoined = 11,         // many joined blob groups
  kPageClassRuled = 12,          // horizontal rules found and erased
  kPageClassBlackSpecks = 13,
  kPageClassManyLoops = 14,
  kPageClassVeryThickStrokes = 15,
  kPageClassThickStrokes = 16,
  kPageClassNotRequested = 1234  // on entry: make rows only
};

// *page_class: in 1234 for rows only, out 0 or a class. rectangles: when
// given and a class is set, receives a new list of the page's component
// boxes (the caller frees it). Vertical (columnar East Asian) blocks are not
// available yet: -16 with nothing changed.
int make_rows(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, void* recogniser, int32_t* page_class,
              BLOBNBOX_LIST** rectangles, float* gradient);

// The class of a page that is neither analysed nor speckled, from the
// page counters (R groups gone through, J joined groups, L outline loops),
// the mean stroke ratio S and mean box height H of the row boxes, and
// whether rule erasure treated a blob.
int32_t rows_page_class(int32_t R, int32_t J, int32_t L, float S, int32_t H, bool ruled, int32_t stroke_check);

#endif
