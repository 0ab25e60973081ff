// The layout's zone list as the wrapper hands it to the page-image code: a
// circular singly linked list of block records held by its last element,
// each with an owned buffer and its own circular list of lines.
#ifndef PREPROC_LAYOUT_LIST_H
#define PREPROC_LAYOUT_LIST_H

#include <stdint.h>

struct PREPROC_LAYOUT_LINE {
  PREPROC_LAYOUT_LINE* next;  // circular
  int32_t left, top, right, bottom;
};

// Records are made with new; the buffer with malloc.
struct PREPROC_LAYOUT_BLOCK {
  PREPROC_LAYOUT_BLOCK* next;  // circular
  int32_t left, top, right, bottom;  // page pixels, rows from the top
  int32_t kind;
  void* buffer;                      // owned
  PREPROC_LAYOUT_LINE* lines;        // the last line, or none
};

struct PREPROC_LAYOUT_LIST {
  PREPROC_LAYOUT_BLOCK* last;  // none when empty
};

// Frees every block (its buffer, then its lines, then the record), then the
// holder, and clears *list. Nothing happens for a null holder location.
void PreProc_FreeCircularList(PREPROC_LAYOUT_LIST** list);

// 1 when a block is taller or wider than 2 % of the page's smaller side and
// its smaller side is above 0.8 % of it (both limits truncated, at least 1);
// 1 for a null list, 0 for an empty one or none that qualifies.
int32_t PreProc_FilterResults(const PREPROC_LAYOUT_LIST* list, int32_t page_width, int32_t page_height);

// Analysis request of AnalyzePage. Mode 1: the layout analysis only; other
// modes segment the page's zone, and with bit 4 collect the edge
// extraction's results, with bit 2 the blob images.
struct PREPROC_ANALYSIS_RECORD {
  int32_t mode;
  int32_t angle;  // skew, hundredths of a degree
  uint8_t orientation[2];
  int32_t collect_mode;
  void* collect_result;  // out: what the collection gives
};

#endif
