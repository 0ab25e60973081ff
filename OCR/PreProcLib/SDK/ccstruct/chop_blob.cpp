/*
 * Measures and frees the linked blobs of a word, whose outlines hang in chains and whose edge
 * points form loops. Boxes are built by widening over a blob's outline chain, and the centre, gap
 * and scaled-box functions all derive from them. Neighbouring blobs may share one outline chain,
 * recognised by a common last outline, so deleting a word must find these runs and free each chain
 * once. It does so with a mark per blob, or with a single look-ahead pass when no mark block can
 * be had.
 */
#include "ccstruct/chop_blob.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "vkkrn_memory.h"

namespace {

// Up to 511 blobs use a byte each in the local buffer and 512 to 4095 a bit each, which fits its
// 4096 bits. From 4096 on, a heap block holds a byte each.
constexpr int kLocalMarkBytes = 512;
constexpr int kByteMarkLimit = 511;
constexpr int kBitMarkLimit = 4095;

// The result identifies a chain: blobs entering the same chain at different outlines reach the
// same end. Null means no outlines.
const CHOP_OUTLINE* last_outline(const CHOP_BLOB* blob) {
  const CHOP_OUTLINE* o = blob ? blob->first_outline : nullptr;
  while (o && o->next_outline) o = o->next_outline;
  return o;
}

// The y axis points up here: the top is the largest y and the bottom the smallest. The first
// outline sets the box outright, so the zero corners a caller starts with never count as a point.
// Child outlines are not examined.
void widen(const CHOP_OUTLINE* o, TPOINT* tl, TPOINT* br, bool* any) {
  for (; o; o = o->next_outline) {
    if (!*any) {
      tl->x = o->box_left;
      tl->y = o->box_top;
      br->x = o->box_right;
      br->y = o->box_bottom;
      *any = true;
      continue;
    }
    if (o->box_left < tl->x) tl->x = o->box_left;
    if (o->box_right > br->x) br->x = o->box_right;
    if (o->box_top > tl->y) tl->y = o->box_top;
    if (o->box_bottom < br->y) br->y = o->box_bottom;
  }
}

// Each next pointer is read before its record is freed.
void free_outlines(CHOP_OUTLINE* outline) {
  while (outline) {
    CHOP_OUTLINE* next = outline->next_outline;
    free_edge_loop_if_any(outline->first_point);
    for (CHOP_OUTLINE* child = outline->child_outlines; child;) {
      CHOP_OUTLINE* next_child = child->next_outline;
      free_edge_loop_if_any(child->first_point);
      free_outline_record(child);
      child = next_child;
    }
    free_outline_record(outline);
    outline = next;
  }
}

}  // namespace

// A null blob or one without outlines gives a box of zeros.
void blob_bounding_box(const CHOP_BLOB* blob, TPOINT* top_left, TPOINT* bottom_right) {
  TPOINT tl = {0, 0}, br = {0, 0};
  bool any = false;
  if (blob) widen(blob->first_outline, &tl, &br, &any);
  if (top_left) *top_left = tl;
  if (bottom_right) *bottom_right = br;
}

void blob_centre(const CHOP_BLOB* blob, TPOINT* centre) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  if (centre) {
    // The sum is formed in int, so two int16_t coordinates cannot overflow. Halving truncates
    // towards zero: 10 and 15 give 12.
    centre->x = static_cast<int16_t>((tl.x + br.x) / 2);
    centre->y = static_cast<int16_t>((br.y + tl.y) / 2);
  }
}

void blobs_bounding_box(const CHOP_BLOB* first, TPOINT* top_left, TPOINT* bottom_right) {
  TPOINT tl = {0, 0}, br = {0, 0};
  bool any = false;
  for (const CHOP_BLOB* b = first; b; b = b->next_blob) widen(b->first_outline, &tl, &br, &any);
  if (top_left) *top_left = tl;
  if (bottom_right) *bottom_right = br;
}

void blobs_centre(const CHOP_BLOB* first, TPOINT* centre) {
  TPOINT tl, br;
  blobs_bounding_box(first, &tl, &br);
  if (centre) {
    centre->x = static_cast<int16_t>((tl.x + br.x) / 2);
    centre->y = static_cast<int16_t>((br.y + tl.y) / 2);
  }
}

int count_blobs(const CHOP_BLOB* first) {
  int n = 0;
  for (const CHOP_BLOB* b = first; b; b = b->next_blob) ++n;
  return n;
}

int blob_widths_and_gaps(const CHOP_BLOB* first, WIDTH_AND_GAP** out) {
  if (!out) return ENGINE_OK;
  int n = count_blobs(first);
  WIDTH_AND_GAP* records = static_cast<WIDTH_AND_GAP*>(calloc(n > 0 ? n : 1, sizeof(WIDTH_AND_GAP)));
  if (!records) return ENGINE_NO_MEMORY;
  int k = 0;
  int32_t previous_right = 0;
  for (const CHOP_BLOB* b = first; b; b = b->next_blob, ++k) {
    TPOINT tl, br;
    blob_bounding_box(b, &tl, &br);
    records[k].first = k == 0 ? n : tl.x - previous_right;
    records[k].second = br.x - tl.x;
    previous_right = br.x;
  }
  *out = records;
  return ENGINE_OK;
}

// The divisor must not be zero. The offset is added after the division, to x only, and the cast
// then truncates: left 25 with divisor 2 and offset 0.75 gives 13. The caller owns the array.
int blob_boxes_scaled(const CHOP_BLOB* first, BOX_CORNERS** out, float divisor, float x_offset) {
  if (!out) return ENGINE_OK;
  int n = count_blobs(first);
  BOX_CORNERS* boxes = static_cast<BOX_CORNERS*>(calloc(n > 0 ? n : 1, sizeof(BOX_CORNERS)));
  if (!boxes) return ENGINE_NO_MEMORY;
  int k = 0;
  for (const CHOP_BLOB* b = first; b; b = b->next_blob, ++k) {
    TPOINT tl, br;
    blob_bounding_box(b, &tl, &br);
    boxes[k].left = static_cast<int32_t>(tl.x / divisor + x_offset);
    boxes[k].top = static_cast<int32_t>(tl.y / divisor);
    boxes[k].right = static_cast<int32_t>(br.x / divisor + x_offset);
    boxes[k].bottom = static_cast<int32_t>(br.y / divisor);
  }
  *out = boxes;
  return ENGINE_OK;
}

void average_blob_width(const CHOP_BLOB* first, int target_height, int32_t* count, int32_t* average) {
  int32_t n = 0;
  int64_t sum = 0;
  for (const CHOP_BLOB* b = first; b; b = b->next_blob) {
    TPOINT tl, br;
    blob_bounding_box(b, &tl, &br);
    int height = br.y - tl.y;
    if (height >= target_height - 2 && height <= target_height + 2) {
      ++n;
      sum += br.x - tl.x;
    }
  }
  if (count) *count = n;
  if (average) *average = n ? static_cast<int32_t>(sum / n) : 0;
}

// The starting point is freed last because the walk compares against its address to know that the
// loop has closed. A null link also ends the walk.
void free_edge_loop(EDGE_POINT* point) {
  if (!point) return;
  EDGE_POINT* p = point->next_point;
  while (p && p != point) p = free_edge_point(p);
  free_edge_point(point);
}

void free_edge_loop_if_any(EDGE_POINT* point) {
  if (point) free_edge_loop(point);
}

// Bits run from the high end of each byte: index 10 is bit 5 of byte 1.
bool test_mark_bit(const uint8_t* marks, int index) { return (marks[index / 8] >> (7 - index % 8)) & 1; }

void set_mark_bit(uint8_t* marks, int index, bool value) {
  uint8_t bit = static_cast<uint8_t>(1u << (7 - index % 8));
  if (value)
    marks[index / 8] |= bit;
  else
    marks[index / 8] &= static_cast<uint8_t>(~bit);
}

bool get_mark(const uint8_t* marks, int index, bool packed) {
  return packed ? test_mark_bit(marks, index) : marks[index] != 0;
}

void set_mark(uint8_t* marks, int index, bool packed, bool value) {
  if (packed)
    set_mark_bit(marks, index, value);
  else
    marks[index] = value ? 1 : 0;
}

static void free_word_shell(CHOP_WORD* word) {
  free(word->target_text);
  free_word_record(word);
}

// Frees a word with all its blobs. Two passes are needed, since last_outline walks the chains and
// must not run once any of them is freed.
void delete_word(CHOP_WORD* word) {
  if (!word) return;
  int n = count_blobs(word->first_blob);
  uint8_t local[kLocalMarkBytes];
  memset(local, 0, sizeof local);
  uint8_t* marks = local;
  uint8_t* block = nullptr;
  bool packed = false;
  if (n > kBitMarkLimit) {
    block = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(n), 1, __LINE__, __FILE__));
    if (!block) {
      // Without marks the blobs are freed in one pass that looks ahead.
      delete_word_unmarked(word);
      return;
    }
    marks = block;
  } else if (n > kByteMarkLimit) {
    packed = true;
  }
  int i = 0;
  for (CHOP_BLOB* b = word->first_blob; b; b = b->next_blob, ++i) {
    if (get_mark(marks, i, packed) || !b->first_outline) continue;
    const CHOP_OUTLINE* tail = last_outline(b);
    int j = i + 1;
    // Marks the later blobs of a run. If the first two of three blobs end in the same outline, the
    // marks are 0, 1, 0 and the second pass frees two chains. Only neighbours are compared, and
    // the chain is freed from the run's first blob, so that blob must enter it earliest.
    for (CHOP_BLOB* c = b->next_blob; c && last_outline(c) == tail; c = c->next_blob, ++j) set_mark(marks, j, packed, true);
  }
  i = 0;
  for (CHOP_BLOB* b = word->first_blob; b; ++i) {
    if (!get_mark(marks, i, packed)) free_outlines(b->first_outline);
    b = free_blob_record(b);
  }
  free_word_shell(word);
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

void delete_word_unmarked(CHOP_WORD* word) {
  if (!word) return;
  // A blob shares the previous blob's chain exactly when both chains end in
  // the same outline. A run's chain is freed once the run has ended, so that
  // finding the next blob's tail never walks freed outlines.
  CHOP_BLOB* b = word->first_blob;
  const CHOP_OUTLINE* tail = last_outline(b);
  bool shared = false;
  CHOP_OUTLINE* pending = nullptr;
  while (b) {
    CHOP_BLOB* next = b->next_blob;
    const CHOP_OUTLINE* next_tail = last_outline(next);
    // Without the test of tail, two neighbours with no outlines would count as sharing a chain.
    bool next_shared = next && tail && next_tail == tail;
    // Remembers where the run's first blob enters the chain, because that blob's record is gone
    // before the run ends.
    if (!shared) pending = b->first_outline;
    free_blob_record(b);
    if (!next_shared) {
      free_outlines(pending);
      pending = nullptr;
    }
    b = next;
    tail = next_tail;
    shared = next_shared;
  }
  free_word_shell(word);
}
